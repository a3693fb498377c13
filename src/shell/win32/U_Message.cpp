/*
 * Shows the program's message boxes as a modal dialog built at run time from an empty template.
 * Win32MessageBoxes turns each call into a BoxRequest with the owner taken from its callback;
 * ShowMessageBox runs a BoxDialog, whose Proc stores the object pointer on WM_INITDIALOG and then
 * routes messages to Handle. Build creates the icon, the text label and a centred row of equally
 * wide buttons sized from measured text, then sizes and places the box. A button press ends the
 * dialog with that button's result, Escape with the Escape button's result when the set has one,
 * and the close box with kResultClosedBox.
 */
#include "shell/win32/U_Message.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "shell/win32/DialogTemplate.h"
#include "shell/win32/Dpi.h"
#include "shell/win32/Gdi.h"
#include "shell/win32/WideText.h"

namespace ktrb {

namespace {

// Sizes at 96 DPI.
constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kIconGap = 12;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 6;
constexpr int kButtonPadding = 16;  // either side of a long caption
constexpr int kMinTextWidth = 120;
constexpr int kFontPixels = 12;
constexpr int kTextIconId = 10;
constexpr int kTextId = 11;

// The icon and the beep of one kind; kKindLooks holds them in kind code order (0 to 4) and is
// indexed through KnownKind.
struct KindLook {
    LPCWSTR icon;  // a system icon, or nullptr
    UINT sound;    // MessageBeep's type
};
// By kind code.
const KindLook kKindLooks[] = {
    {IDI_WARNING, MB_ICONWARNING},   {IDI_ERROR, MB_ICONERROR}, {IDI_INFORMATION, MB_ICONINFORMATION},
    {IDI_QUESTION, MB_ICONQUESTION}, {nullptr, MB_OK},
};

class BoxDialog {
public:
    // The request is held by reference, so it must outlive Run; ShowMessageBox keeps it alive for
    // the whole modal loop.
    explicit BoxDialog(const BoxRequest& request) : request_(request), buttons_(BoxButtons(request.buttons)) {}

    int Run(HWND owner)
    {
        // The template has no controls; Build adds them all on WM_INITDIALOG.
        const EmptyDialogTemplate form(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0);
        const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), form.Get(), owner, &BoxDialog::Proc,
                                                       reinterpret_cast<LPARAM>(this));
        // A failed DialogBoxIndirectParamW returns -1, which becomes kResultClosedBox, as does 0;
        // results must therefore be positive to pass through.
        return result > 0 ? static_cast<int>(result) : kResultClosedBox;
    }

private:
    static INT_PTR CALLBACK Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // Messages that arrive before WM_INITDIALOG find no pointer and get FALSE, the dialog
        // manager's default handling.
        if (message == WM_INITDIALOG) SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        auto* self = reinterpret_cast<BoxDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
        return self != nullptr ? self->Handle(dialog, message, wParam) : FALSE;
    }

    INT_PTR Handle(HWND dialog, UINT message, WPARAM wParam)
    {
        switch (message) {
            case WM_INITDIALOG: return Build(dialog);
            case WM_COMMAND: {
                const int id = LOWORD(wParam);
                if (id == IDCANCEL) {  // Escape
                    // When the button set has no Escape button, Escape does nothing and the box
                    // stays open.
                    if (const std::optional<int> bit = EscapeButtonBit(request_.buttons))
                        EndDialog(dialog, ResultOf(*bit));
                } else if (id >= kBoxButtonIdBase) {
                    EndDialog(dialog, ResultOf(id - kBoxButtonIdBase));
                }
                return TRUE;
            }
            case WM_SYSCOMMAND:
                // The low four bits of an SC_ code are used by the system, so they are masked off
                // before comparing.
                if ((wParam & 0xFFF0) == SC_CLOSE) {  // the close box, Alt+F4
                    EndDialog(dialog, kResultClosedBox);
                    return TRUE;
                }
                return FALSE;
            default: return FALSE;
        }
    }

    // A bit that no button of the set has yields kResultClosedBox.
    int ResultOf(int bit) const
    {
        for (const BoxButton& button : buttons_)
            if (button.bit == bit) return button.result;
        return kResultClosedBox;
    }

    // The controls, then the box's size and place.
    INT_PTR Build(HWND dialog)
    {
        SetWindowTextW(dialog, WideFromUtf8OrAnsi(request_.caption).c_str());
        const int dpi = WindowDpi(dialog);
        const auto px = [dpi](int design) { return Scale(design, dpi); };
        // Each text in the message font, or in a face that has its characters where that font lacks them (キャンセル).
        const FontHandle messageFont = MessageFont(kFontPixels, dpi);
        const std::wstring text = WideFromUtf8OrAnsi(request_.message);
        // fonts_ gets the text's font at index 0 and then one per button at index i + 1; the
        // measuring and WM_SETFONT steps below rely on this order.
        fonts_.push_back(FontShowing(messageFont.get(), text));
        std::vector<std::wstring> captions;
        for (const BoxButton& button : buttons_) {
            captions.push_back(WideFromUtf8OrAnsi(button.caption));
            fonts_.push_back(FontShowing(messageFont.get(), captions.back()));
        }
        HINSTANCE instance = GetModuleHandleW(nullptr);

        const KindLook& look = kKindLooks[KnownKind(request_.kind)];
        int textLeft = px(kMargin);
        if (look.icon != nullptr) {
            HWND icon = CreateWindowExW(0, L"STATIC", nullptr, WS_CHILD | WS_VISIBLE | SS_ICON, px(kMargin),
                                        px(kMargin), px(kIconSize), px(kIconSize), dialog,
                                        reinterpret_cast<HMENU>(kTextIconId), instance, nullptr);
            SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, look.icon)), 0);
            // At 96 DPI the text then starts at 12 + 32 + 12 = 56 pixels.
            textLeft += px(kIconSize + kIconGap);
        }

        // The text wraps at about half the screen's width.
        HDC dc = GetDC(dialog);
        // Only the width limit is given: for a 1920-pixel screen it is 960. DT_CALCRECT with
        // DT_WORDBREAK keeps lines within it and sets bottom to the wrapped height, and right to
        // the widest line.
        RECT textRect{0, 0, std::max(GetSystemMetrics(SM_CXSCREEN) / 2, px(kMinTextWidth)), 0};
        int buttonWidth = px(kButtonWidth);
        {
            const Selected selectedFont(dc, fonts_[0].get());
            DrawTextW(dc, text.c_str(), -1, &textRect, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
        }
        for (std::size_t i = 0; i < captions.size(); ++i) {
            // Each caption is measured in the font its button will get.
            const Selected selectedFont(dc, fonts_[i + 1].get());
            RECT captionRect{};
            DrawTextW(dc, captions[i].c_str(), -1, &captionRect, DT_CALCRECT | DT_SINGLELINE);
            // Every button shares the widest width: a 60-pixel caption at 96 DPI needs 60 + 2 × 16
            // = 92, more than 75, so all buttons become 92 wide.
            buttonWidth = std::max<int>(buttonWidth, captionRect.right + 2 * px(kButtonPadding));
        }
        ReleaseDC(dialog, dc);
        const int textWidth = std::max<int>(textRect.right, px(kMinTextWidth));
        const int iconHeight = look.icon != nullptr ? px(kIconSize) : 0;
        const int textHeight = textRect.bottom;
        // A text shorter than the icon is centred against it: icon 32, text 16 gives a top of 12 +
        // 8 = 20.
        const int textTop = px(kMargin) + std::max(0, (iconHeight - textHeight) / 2);
        HWND label = CreateWindowExW(0, L"STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                                     textLeft, textTop, textWidth, textHeight, dialog, reinterpret_cast<HMENU>(kTextId),
                                     instance, nullptr);
        SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_[0].get()), FALSE);

        const int count = static_cast<int>(buttons_.size());
        // Three 75-pixel buttons with two 6-pixel gaps make a row of 237 pixels.
        const int rowWidth = count * buttonWidth + std::max(count - 1, 0) * px(kButtonGap);
        // The client is as wide as the wider of the text line and the button row, each with
        // margins on both sides.
        const int clientWidth = std::max(textLeft + textWidth + px(kMargin), rowWidth + 2 * px(kMargin));
        const int buttonTop = px(kMargin) + std::max(iconHeight, textHeight) + px(kMargin + 6);
        const int clientHeight = buttonTop + px(kButtonHeight) + px(kMargin);

        const std::optional<int> defaultBit = DefaultButtonBit(request_.buttons);
        HWND focus = nullptr;
        // The row is centred in the client area.
        int x = (clientWidth - rowWidth) / 2;
        for (int i = 0; i < count; ++i) {
            const BoxButton& button = buttons_[static_cast<std::size_t>(i)];
            const bool isDefault = defaultBit && *defaultBit == button.bit;
            HWND control = CreateWindowExW(0, L"BUTTON", captions[static_cast<std::size_t>(i)].c_str(),
                                           WS_CHILD | WS_VISIBLE | WS_TABSTOP |
                                               (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | (i == 0 ? WS_GROUP : 0),
                                           x, buttonTop, buttonWidth, px(kButtonHeight), dialog,
                                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(kBoxButtonIdBase + button.bit)),
                                           instance, nullptr);
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_[static_cast<std::size_t>(i) + 1].get()),
                         FALSE);
            // The focus goes to the default button, or to the first button when the set has no
            // default.
            if (isDefault || focus == nullptr) focus = control;
            x += buttonWidth + px(kButtonGap);
        }
        // DM_SETDEFID makes Enter press the default button.
        if (defaultBit) SendMessageW(dialog, DM_SETDEFID, static_cast<WPARAM>(kBoxButtonIdBase + *defaultBit), 0);

        Place(dialog, clientWidth, clientHeight, dpi);
        if (focus != nullptr) SetFocus(focus);
        MessageBeep(look.sound);
        // Returning FALSE keeps the dialog manager from moving the focus set above.
        return FALSE;  // the focus is set
    }

    // Centred on the screen; then x and y each replace the centred value when 0 or more.
    void Place(HWND dialog, int clientWidth, int clientHeight, int dpi) const
    {
        const SIZE outer =
            OuterSize(clientWidth, clientHeight, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)),
                      static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)), dpi);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        // Centring uses the whole area of the monitor the dialog is on (the primary one as a
        // fallback), not its work area.
        GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTOPRIMARY), &monitor);
        const RECT& screen = monitor.rcMonitor;
        int left = screen.left + (screen.right - screen.left - outer.cx) / 2;
        int top = screen.top + (screen.bottom - screen.top - outer.cy) / 2;
        // Any negative value keeps the centred position: x = -1 centres, while x = 0 puts the
        // outer left edge at the screen's left.
        if (request_.x >= 0) left = request_.x;
        if (request_.y >= 0) top = request_.y;
        SetWindowPos(dialog, nullptr, left, top, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    }

    const BoxRequest& request_;
    std::vector<BoxButton> buttons_;
    std::vector<FontHandle> fonts_;  // the text's, then each button's
};

}  // namespace

int ShowMessageBox(HWND owner, const BoxRequest& request)
{
    BoxDialog box(request);
    return box.Run(owner);
}

int Win32MessageBoxes::AskUser(const std::string& message, std::uint8_t kind, std::uint16_t buttons)
{
    // Both coordinates are -1, so the box is centred.
    return AskUserAt(message, kind, buttons, -1, -1);
}

int Win32MessageBoxes::AskUserAt(const std::string& message, std::uint8_t kind, std::uint16_t buttons, std::int32_t x,
                                 std::int32_t y)
{
    // The owner callback is asked on every call; an empty callback gives an ownerless box.
    return ShowMessageBox(owner_ ? owner_() : nullptr, BoxRequest{KindCaption(kind), message, kind, buttons, x, y});
}

void Win32MessageBoxes::ShowErrorBox(const std::string& message)
{
    // The error box's result is not used: it has only the OK button.
    ShowMessageBox(owner_ ? owner_() : nullptr,
                   BoxRequest{kApplicationTitle, ErrorBoxText(message), kKindError, kButtonsOk, -1, -1});
}

}  // namespace ktrb
