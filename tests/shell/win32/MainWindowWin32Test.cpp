// The Win32 main window's wiring: the list's row events, the hints, TimerCom
// and the progress window's Cancel reach the presenter; what the presenter
// shows reaches the controls. The behaviour itself is the presenter's,
// tested in tests/app.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/U_About.h"
#include "shell/win32/TfrmMain.h"
#include "shell/win32/TfrmMsg.h"
#include "shell/win32/Win32TestSupport.h"
#include "support/ScratchDir.h"
#include "support/SmallFirmware.h"

namespace ktrb {
namespace {

using test::SmallFirmware;
using win32test::PumpUntil;
using win32test::Settle;
using win32test::TextOf;

// Three files, newest first in the list: row 0 is C, row 1 B, row 2 A.
const char* const kFiles[] = {"QP318_V0003.SFL", "QP318_V0002.SFL", "QP318_V0001.SFL"};

class MainWindowWin32Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!win32test::CanMakeWindows()) GTEST_SKIP() << "no display: windows cannot be made here";
        for (int day = 1; day <= 3; ++day) {
            const std::string name = "QP318_V000" + std::to_string(day) + ".SFL";
            dir_.Write(name, SmallFirmware({"Firmware " + std::string(1, static_cast<char>('A' + day - 1))}));
            test::SetLocalMTime(dir_.Path() / name, 2026, 3, day, 10, 0, 0);
        }
        cwd_.emplace(dir_.Path());
        MainPresenterOptions options;
        options.versionSource = &version_;
        options.probePort = [](std::int32_t) { return false; };  // no port is opened
        window_ = std::make_unique<TfrmMain>(std::vector<std::string>{}, std::move(options));
        ASSERT_NE(window_->Handle(), nullptr);
        ShowWindow(window_->Handle(), SW_SHOWNOACTIVATE);
        Settle();
    }
    void TearDown() override
    {
        window_.reset();
        Settle();
    }

    TfrmMain& Window() { return *window_; }
    std::wstring Memo() { return TextOf(Window().Memo1); }
    std::wstring Instruction() { return TextOf(Window().Label1); }
    // The window's client point at the middle of a control.
    POINT MiddleOf(HWND control)
    {
        RECT rect{};
        GetWindowRect(control, &rect);
        POINT middle{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        ScreenToClient(Window().Handle(), &middle);
        return middle;
    }
    void MoveOver(HWND target, POINT at) { SendMessageW(target, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y)); }

    test::ScratchDir dir_;
    std::optional<test::WorkingDirectory> cwd_;
    EmbeddedVersionSource version_{ProductVersionTable("KTRB583", "0.01")};
    std::unique_ptr<TfrmMain> window_;
};

TEST_F(MainWindowWin32Test, ShowsWhatFormCreateSets)
{
    EXPECT_EQ(TextOf(Window().Handle()), L"KTRB583 for QV-614 Series");
    EXPECT_EQ(TextOf(Window().Label2), L"KTRB583 Ver.0.01");
    EXPECT_EQ(TextOf(Window().Label3), L"COM Port:COM0");
    EXPECT_EQ(ListView_GetItemCount(Window().grdFileList), 3);
    EXPECT_EQ(Window().State().SelectedFile, kFiles[0]);
    EXPECT_NE(Memo().find(L"Firmware C"), std::wstring::npos) << Memo();
    EXPECT_TRUE(IsWindowEnabled(Window().btnWRITE));
    RECT client{};
    GetClientRect(Window().Handle(), &client);
    EXPECT_EQ(client.right, 617);  // at 96 DPI
    EXPECT_EQ(client.bottom, 397);
}

// However the list's current row or highlight moves, the presenter hears of
// it: the highlighted row, SelectedFile and Memo1 agree afterwards.
TEST_F(MainWindowWin32Test, RowEventsOfTheListReachThePresenter)
{
    struct Case {
        const char* name;
        void (*act)(HWND list);
        int row;  // the current row afterwards
    };
    const Case cases[] = {
        {"Down key", [](HWND list) { SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0); }, 1},
        {"End key", [](HWND list) { SendMessageW(list, WM_KEYDOWN, VK_END, 0); }, 2},
        {"a new current row",
         [](HWND list) { ListView_SetItemState(list, 1, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED); },
         1},
        {"the highlight taken away", [](HWND list) { ListView_SetItemState(list, -1, 0, LVIS_SELECTED); }, 0},
        {"another row highlighted beside the current one",
         [](HWND list) { ListView_SetItemState(list, 2, LVIS_SELECTED, LVIS_SELECTED); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window().SetCurrentFileRow(0);
        Window().HighlightFileRow(0);
        Settle();
        ASSERT_EQ(Window().State().SelectedFile, kFiles[0]);

        c.act(Window().grdFileList);
        Settle();
        EXPECT_EQ(Window().CurrentFileRow(), c.row);
        EXPECT_EQ(Window().HighlightedFileRows(), std::vector<int>{c.row});
        EXPECT_EQ(Window().State().SelectedFile, kFiles[c.row]);
        const std::wstring letter = std::wstring(L"Firmware ") + static_cast<wchar_t>(L'C' - c.row);
        EXPECT_NE(Memo().find(letter), std::wstring::npos) << Memo();
    }
}

// A click on the row that already is current selects its file again: a
// file changed on disk shows its new lines.
TEST_F(MainWindowWin32Test, AClickOnTheCurrentRowSelectsItAgain)
{
    dir_.Write(kFiles[0], SmallFirmware({"Firmware C, rebuilt"}));
    RECT row{};
    ListView_GetItemRect(Window().grdFileList, 0, &row, LVIR_LABEL);
    const LPARAM at = MAKELPARAM((row.left + row.right) / 2, (row.top + row.bottom) / 2);
    // Queued as a person's click is, so that the list's drag detection sees the release.
    PostMessageW(Window().grdFileList, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(Window().grdFileList, WM_LBUTTONUP, 0, at);
    EXPECT_TRUE(PumpUntil([&] { return Memo().find(L"rebuilt") != std::wstring::npos; })) << Memo();
    EXPECT_EQ(Window().State().SelectedFile, kFiles[0]);
}

TEST_F(MainWindowWin32Test, HintsFollowThePointer)
{
    struct Case {
        const char* name;
        HWND TfrmMain::*control;
        const char* hint;
    };
    const Case cases[] = {
        {"the list", &TfrmMain::grdFileList, MainPresenter::kHintFileList},
        {"Configure", &TfrmMain::btnConfig, MainPresenter::kHintConfig},
        {"WRITE", &TfrmMain::btnWRITE, MainPresenter::kHintWrite},
        {"Close", &TfrmMain::btnClose, MainPresenter::kHintClose},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoveOver(Window().*c.control, POINT{3, 3});
        const std::string hint = c.hint;
        EXPECT_EQ(Instruction(), std::wstring(hint.begin(), hint.end()));
    }
    // A label keeps the hint; the background clears it.
    MoveOver(Window().Handle(), MiddleOf(Window().Label3));
    EXPECT_FALSE(Instruction().empty());
    MoveOver(Window().Handle(), POINT{360, 180});
    EXPECT_EQ(Instruction(), L"");
    // A disabled control passes the move on to the background.
    MoveOver(Window().btnClose, POINT{3, 3});
    EnableWindow(Window().btnWRITE, FALSE);
    MoveOver(Window().Handle(), MiddleOf(Window().btnWRITE));
    EXPECT_EQ(Instruction(), L"");
}

// When the window takes input again (a box or the progress window has
// closed over it), the move that the system sends for the pointer where it
// rests is no move: what the write left in Label1 stays. A real move acts.
TEST_F(MainWindowWin32Test, TheMoveSentWhereThePointerRestsChangesNothing)
{
    POINT background{360, 180};  // between the list and the instruction area
    POINT onScreen = background;
    ClientToScreen(Window().Handle(), &onScreen);
    SetCursorPos(onScreen.x, onScreen.y);
    const std::string text = "Writing was cancelled. The radio is not completely written: write it again.";
    Window().SetMainWindowEnabled(false);
    Window().SetInstruction(text);
    Window().SetMainWindowEnabled(true);
    MoveOver(Window().Handle(), background);
    EXPECT_EQ(Instruction(), std::wstring(text.begin(), text.end()));
    MoveOver(Window().Handle(), POINT{background.x + 1, background.y});
    EXPECT_EQ(Instruction(), L"");
}

// The highlighted row stands out from the list's background whether or not
// the list has the focus (a contrast of at least 3:1).
TEST_F(MainWindowWin32Test, TheHighlightedRowIsSeenWithAndWithoutTheFocus)
{
    HWND list = Window().grdFileList;
    RECT row{};
    ListView_GetSubItemRect(list, 0, 2, LVIR_BOUNDS, &row);  // the empty third column of the highlighted row
    const POINT inRow{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
    const COLORREF background = ListView_GetBkColor(list);
    for (HWND focus : {list, Window().btnClose}) {
        SCOPED_TRACE(focus == list ? "the list has the focus" : "a button has the focus");
        SetFocus(focus);
        Settle();
        ASSERT_EQ(Window().HighlightedFileRows(), std::vector<int>{0});
        const COLORREF shown = win32test::PrintedPixels(list, {inRow})[0];
        EXPECT_GE(win32test::Contrast(shown, background), 3.0)
            << std::hex << "row 0x" << shown << ", background 0x" << background;
    }
}

// TimerCom ticks while messages are dispatched: its tick marks the reply wait as timed out.
TEST_F(MainWindowWin32Test, TimerComTicksAsMessagesAreDispatched)
{
    Win32Host& host = Window().GetHost();
    Window().State().ReplyTimedOut = false;
    host.SetTimerComInterval(20);
    host.SetTimerComEnabled(true);
    EXPECT_TRUE(PumpUntil([&] { return Window().State().ReplyTimedOut; }));
    EXPECT_FALSE(host.TimerComEnabled());
}

TEST_F(MainWindowWin32Test, TheProgressWindowsCancelReachesThePresenter)
{
    std::unique_ptr<ProgressView> progress = Window().CreateProgressWindow();
    auto& frame = dynamic_cast<TfrmMsg&>(*progress);
    progress->SetCaption("KTRB583");
    progress->Show();
    Settle();
    // No close box: WM_CLOSE leaves it; only Cancel does something.
    SendMessageW(frame.Handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindowVisible(frame.Handle()));
    EXPECT_FALSE(Window().State().StopFlag);
    SendMessageW(GetDlgItem(frame.Handle(), TfrmMsg::kCancelId), BM_CLICK, 0, 0);
    EXPECT_TRUE(Window().State().StopFlag);
    EXPECT_TRUE(Window().State().CancelRequested);
}

TEST_F(MainWindowWin32Test, TheWindowRefusesToCloseWhileAWriteHoldsItDisabled)
{
    Window().SetMainWindowEnabled(false);
    SendMessageW(Window().Handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(Window().Handle()));
    Window().SetMainWindowEnabled(true);
}

}  // namespace
}  // namespace ktrb
