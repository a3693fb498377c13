/*
 * Builds and runs the progress window shown during a write: a top-most popup owned by the main
 * window, with a "Now writing..." label and a Cancel button whose click goes to the presenter's
 * btnWCancelClick. The constructor registers the class once, creates the window with
 * DefWindowProcW as its procedure, then stores this in GWLP_USERDATA before swapping in
 * WindowProc, so messages reach OnMessage only once the object is linked. Layout sets the font and
 * the window and control sizes for a DPI, and runs again on WM_DPICHANGED. Close requests are
 * ignored, so the window goes away only when the destructor destroys it.
 */
#include "shell/win32/TfrmMsg.h"

#include <utility>

#include "app/Layout.h"
#include "app/MainPresenter.h"
#include "shell/win32/Dpi.h"
#include "shell/win32/WideText.h"

namespace ktrb {

namespace {

constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN;  // no system menu: no close box
// Top-most keeps it above other windows; the control-parent style lets Tab navigation reach its
// children.
constexpr DWORD kExStyle = WS_EX_TOPMOST | WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
using L = ProgressWindowLayout;

void RegisterClassOnce()
{
    // The lambda runs on the first call only; the kept result exists just to make the registration
    // happen once per process.
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = DefWindowProcW;  // replaced per window
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);  // the face colour of buttons
        windowClass.lpszClassName = TfrmMsg::kClassName;
        return RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;
}

}  // namespace

TfrmMsg::TfrmMsg(HWND owner, MainPresenter& presenter) : presenter_(presenter)
{
    RegisterClassOnce();
    // Created at the design size at the origin; Layout then resizes it for the real DPI. On
    // failure window_ stays null, no controls are made and the destructor does nothing.
    window_ = CreateWindowExW(kExStyle, kClassName, L"", kStyle, 0, 0, L::kClientWidth, L::kClientHeight, owner,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window_ == nullptr) return;
    // The pointer is stored before the procedure is swapped, so WindowProc never sees this window
    // without its object; earlier messages went to DefWindowProcW.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TfrmMsg::WindowProc));
    HINSTANCE instance = GetModuleHandleW(nullptr);
    Label1 = CreateWindowExW(0, L"STATIC", L"Now writing...", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0,
                             window_, nullptr, instance, nullptr);
    btnWCancel =
        CreateWindowExW(0, L"BUTTON", L"Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0,
                        window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCancelId)), instance, nullptr);
    // The controls were created with zero size; this gives them their places and font.
    Layout(WindowDpi(window_));
}

TfrmMsg::~TfrmMsg()
{
    if (window_ != nullptr) {
        // Cleared first, so messages sent during DestroyWindow go to DefWindowProcW rather than
        // into an object being destroyed.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
}

void TfrmMsg::Layout(int dpi)
{
    const auto px = [dpi](int design) { return Scale(design, dpi); };
    font_ = ArialFont(L::kFontPixels, dpi);
    // The design client size, scaled, is turned into the outer size for these styles; SWP_NOMOVE
    // keeps the current position.
    const SIZE outer = OuterSize(px(L::kClientWidth), px(L::kClientHeight), kStyle, kExStyle, dpi);
    SetWindowPos(window_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (const auto& [control, place] : {std::pair{Label1, L::kLabel1}, std::pair{btnWCancel, L::kCancel}})
        MoveWindow(control, px(place.x), px(place.y), px(place.width), px(place.height), FALSE);
    for (HWND control : {Label1, btnWCancel})
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), TRUE);
}

void TfrmMsg::SetCaption(const std::string& text) { SetWindowTextW(window_, WideFromAnsi(text).c_str()); }

void TfrmMsg::MoveTo(ScreenPoint at)
{
    SetWindowPos(window_, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);  // the outer corner
}

void TfrmMsg::Show()
{
    ShowWindow(window_, SW_SHOW);
    // Brought forward with the focus on Cancel so that the keyboard, and Space in particular,
    // reaches that button.
    SetForegroundWindow(window_);
    SetActiveWindow(window_);
    SetFocus(btnWCancel);
}

void TfrmMsg::Hide() { ShowWindow(window_, SW_HIDE); }

LRESULT CALLBACK TfrmMsg::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<TfrmMsg*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return self != nullptr ? self->OnMessage(message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT TfrmMsg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_COMMAND:
            // Escape comes as IDCANCEL from the dialog navigation: ignored, as is Enter without a button.
            if (LOWORD(wParam) == kCancelId && HIWORD(wParam) == BN_CLICKED) presenter_.btnWCancelClick();
            return 0;
        case WM_CLOSE: return 0;  // only the write removes it
        // Layout runs at the DPI that MoveForNewDpi returns, rebuilding the font and every size.
        case WM_DPICHANGED: Layout(MoveForNewDpi(window_, wParam, lParam)); return 0;
        default: return DefWindowProcW(window_, message, wParam, lParam);
    }
}

}  // namespace ktrb
