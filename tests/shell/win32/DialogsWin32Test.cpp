// The Win32 message boxes and the configuration dialog: keys, buttons and
// the close box give the presenter what the rules say; boxes go where asked.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app/ConfigPresenter.h"
#include "app/MessageBoxRules.h"
#include "shell/win32/Gdi.h"
#include "shell/win32/TfrmConfig.h"
#include "shell/win32/U_Message.h"
#include "shell/win32/Win32TestSupport.h"
#include "state/ProgramState.h"

namespace ktrb {
namespace {

using win32test::SoonInModalLoop;
using win32test::TextOf;

// Fixture for every test below: each test is skipped when win32test::CanMakeWindows() reports that
// windows cannot be made, so the suite still passes on machines without a display.
class DialogsWin32Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!win32test::CanMakeWindows()) GTEST_SKIP() << "no display: windows cannot be made here";
    }
};

// The four ways a person ends a dialog. Enter and Escape are keys for the focused control, while
// the close box and Alt+F4 act on the window frame.
enum class Act { Enter, Escape, CloseBox, AltF4 };

// What a person does to the active dialog, posted as the keys and clicks come.
void Do(Act act)
{
    HWND dialog = win32test::ThreadDialog();
    // Keys go to the control holding the focus, as typed keys would. When the focus is nowhere or
    // outside the dialog, they go to the dialog itself, so they never reach another window.
    HWND focused = GetFocus();
    if (focused == nullptr || (focused != dialog && !IsChild(dialog, focused))) focused = dialog;
    switch (act) {
        case Act::Enter: PostMessageW(focused, WM_KEYDOWN, VK_RETURN, 0); break;
        case Act::Escape: PostMessageW(focused, WM_KEYDOWN, VK_ESCAPE, 0); break;
        // The close box belongs to the frame, so SC_CLOSE is posted to the dialog even when a
        // child has the focus.
        case Act::CloseBox: PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); break;
        case Act::AltF4:
            PostMessageW(focused, WM_SYSKEYDOWN, VK_F4, LPARAM{1} << 29);  // bit 29: Alt is down
            break;
    }
}

TEST_F(DialogsWin32Test, BoxResultsFollowTheRules)
{
    struct Case {
        const char* name;
        std::uint16_t buttons;
        Act act;
        int result;
    };
    const Case cases[] = {
        {"OK, Enter", kButtonsOk, Act::Enter, kResultOk},
        {"OK, Escape presses OK", kButtonsOk, Act::Escape, kResultOk},
        {"OK, the close box gives 2", kButtonsOk, Act::CloseBox, kResultClosedBox},
        {"OK Cancel, Enter", kButtonsOkCancel, Act::Enter, kResultOk},
        {"OK Cancel, Escape", kButtonsOkCancel, Act::Escape, kResultCancel},
        {"Yes No, Escape presses No", (1 << kButtonBitYes) | (1 << kButtonBitNo), Act::Escape, kResultNo},
        {"Abort Retry Ignore, Enter presses Retry",
         (1 << kButtonBitAbort) | (1 << kButtonBitRetry) | (1 << kButtonBitIgnore), Act::Enter, kResultRetry},
        {"Abort Retry Ignore, Alt+F4", (1 << kButtonBitAbort) | (1 << kButtonBitRetry) | (1 << kButtonBitIgnore),
         Act::AltF4, kResultClosedBox},
    };
    // SCOPED_TRACE adds the case name to any failure, since all cases share one test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The action is scheduled before ShowMessageBox because that call does not return until
        // the box has ended. The action then runs from inside the box's own modal loop.
        SoonInModalLoop([act = c.act] { Do(act); });
        EXPECT_EQ(ShowMessageBox(nullptr, BoxRequest{"t", "Ok ?", kKindConfirmation, c.buttons, -1, -1}), c.result);
    }
}

// The box's caption by kind (the Japanese ones too), its buttons' captions
// in bit order, and its outer corner where asked.
TEST_F(DialogsWin32Test, BoxShowsItsKindAndGoesWhereAsked)
{
    std::wstring caption;
    std::vector<std::wstring> buttons;
    RECT place{};
    // Caption, outer rectangle and buttons are read while the box is open. Escape then ends it,
    // which for OK Cancel gives kResultCancel, as checked below.
    SoonInModalLoop([&] {
        HWND box = win32test::ThreadDialog();
        caption = TextOf(box);
        GetWindowRect(box, &place);
        // Only children whose control ID is at least kBoxButtonIdBase are counted as buttons,
        // which leaves out the message text. They are collected in child-window order.
        for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
            if (GetDlgCtrlID(child) >= kBoxButtonIdBase) buttons.push_back(TextOf(child));
        Do(Act::Escape);
    });
    // The owner callback returns a null handle, so the box is shown without an owner window.
    Win32MessageBoxes boxes([] { return HWND{}; });
    EXPECT_EQ(boxes.AskUserAt("Ok ?", kKindConfirmation, kButtonsOkCancel, 40, 50), kResultCancel);
    EXPECT_EQ(caption, L"\u78ba\u8a8d");                                                        // 確認
    EXPECT_EQ(buttons, (std::vector<std::wstring>{L"OK", L"\u30ad\u30e3\u30f3\u30bb\u30eb"}));  // キャンセル
    // GetWindowRect gives the outer rectangle in screen coordinates, so the x and y passed to
    // AskUserAt name the frame's top-left corner.
    EXPECT_EQ(place.left, 40);
    EXPECT_EQ(place.top, 50);
}

// Every text of a box is shown in a face that has its characters: the
// Japanese button caption (キャンセル) and a Japanese error text too, on
// systems whose message font has no Japanese (Wine's Tahoma).
TEST_F(DialogsWin32Test, EveryTextOfABoxIsInAFaceThatHasItsCharacters)
{
    const std::wstring japanese = L"\u60c5\u5831\u306e\u53d6\u5f97\u306b\u5931\u6557";  // 情報の取得に失敗
    {
        HDC screen = GetDC(nullptr);
        // The probe selects the face that FontShowing picks for the Japanese text. If even that
        // face lacks the glyphs, no installed face has them and the test is skipped rather than
        // failed.
        const FontHandle any = FontShowing(MessageFont(12, 96).get(), japanese);
        const Selected selected(screen, any.get());
        const bool installed = HasGlyphsFor(screen, japanese);
        ReleaseDC(nullptr, screen);
        if (!installed) GTEST_SKIP() << "no installed face has Japanese characters (Debian: fonts-ipafont-gothic)";
    }
    struct Case {
        const char* name;
        std::string message;
        std::uint16_t buttons;
    };
    const Case cases[] = {
        {"OK and キャンセル", "Problem on COM port", kButtonsOkCancel},
        {"a Japanese text",
         "\xe6\x83\x85\xe5\xa0\xb1\xe3\x81\xae\xe5\x8f\x96\xe5\xbe\x97\xe3\x81\xab\xe5\xa4\xb1\xe6\x95\x97",
         kButtonsOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::wstring> missing;
        int texts = 0;
        SoonInModalLoop([&] {
            HWND box = win32test::ThreadDialog();
            HDC screen = GetDC(nullptr);
            // Every child with non-empty text is checked in the font the control reports through
            // WM_GETFONT, which is the font it draws with.
            for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
                const std::wstring text = TextOf(child);
                if (text.empty()) continue;
                ++texts;
                const Selected selected(screen, reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0)));
                if (!HasGlyphsFor(screen, text)) missing.push_back(text);
            }
            ReleaseDC(nullptr, screen);
            Do(Act::Escape);
        });
        ShowMessageBox(nullptr, BoxRequest{"t", c.message, kKindError, c.buttons, -1, -1});
        // At least the message and one button must have been seen, or the check on missing glyphs
        // would prove nothing.
        EXPECT_GE(texts, 2);
        EXPECT_TRUE(missing.empty()) << "shown without their glyphs: " << missing.size() << " texts";
    }
}

// The dialog's keys go to its presenter before the dialog sees them.
TEST_F(DialogsWin32Test, ConfigDialogKeysReachThePresenter)
{
    struct Case {
        const char* name;
        Act act;
        bool accepted;
    };
    const Case cases[] = {
        {"Enter on Ok, which has the focus", Act::Enter, true},
        {"Escape", Act::Escape, false},
        {"the close box", Act::CloseBox, false},
    };
    ProgramState state;
    // COM4 is the current port and the second entry of the listed ports, so the dialog should
    // preselect index 1.
    state.ComPortNo = 4;
    Win32MessageBoxes boxes([] { return HWND{}; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new presenter is made for each case, so that Accepted from one case cannot carry over
        // into the next.
        ConfigPresenter presenter(
            state,
            [](std::vector<std::string>& list) {
                list = {"COM3", "COM4"};
            },
            boxes);
        presenter.SelectedPortNo = 4;
        TfrmConfig dialog(nullptr, presenter);
        ASSERT_NE(dialog.Handle(), nullptr);
        EXPECT_EQ(dialog.SelectedPortEntry(), 1);  // the current port, preselected
        // As with the boxes, the key is scheduled before RunModal, because RunModal blocks until
        // the dialog ends.
        SoonInModalLoop([act = c.act] { Do(act); });
        dialog.RunModal();
        EXPECT_EQ(presenter.Accepted(), c.accepted);
    }
}

}  // namespace
}  // namespace ktrb
