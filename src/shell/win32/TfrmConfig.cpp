#include "shell/win32/TfrmConfig.h"

#include <algorithm>
#include <utility>

#include "app/Layout.h"
#include "shell/win32/DialogTemplate.h"
#include "shell/win32/Dpi.h"
#include "shell/win32/MessagePump.h"
#include "shell/win32/WideText.h"

namespace ktrb {

namespace {

// Fixed single border, a title bar with the close box alone.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr int kListDropHeight = 200;  // the dropped-down list, at 96 DPI
using L = ConfigDialogLayout;

}  // namespace

TfrmConfig::TfrmConfig(HWND owner, ConfigPresenter& presenter) : owner_(owner), presenter_(presenter)
{
    const EmptyDialogTemplate form(kStyle, 0);
    dialog_ = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), form.Get(), owner, &TfrmConfig::DialogProc,
                                         reinterpret_cast<LPARAM>(this));
}

TfrmConfig::~TfrmConfig()
{
    if (dialog_ != nullptr) {
        SetWindowLongPtrW(dialog_, DWLP_USER, 0);
        DestroyWindow(dialog_);
    }
}

void TfrmConfig::Build()
{
    SetWindowTextW(dialog_, L"Configuration");
    HINSTANCE instance = GetModuleHandleW(nullptr);
    const auto make = [&](const wchar_t* className, const wchar_t* text, DWORD style, int id) {
        return CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, dialog_,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    };
    // Tab order: Ok, Cancel, the port list (creation order); the panel's
    // mnemonic is the presenter's Alt+P.
    btnOk = make(L"BUTTON", L"&Ok", WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, kOkId);
    btnCancel = make(L"BUTTON", L"&Cancel", WS_TABSTOP | BS_PUSHBUTTON, kCancelId);
    Panel2 = make(L"STATIC", L" Com &Port", SS_LEFT | SS_CENTERIMAGE | SS_SUNKEN, 0);
    cmbCom = make(L"COMBOBOX", nullptr, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, kPortListId);
    Layout(WindowDpi(dialog_));
}

void TfrmConfig::Layout(int dpi)
{
    const auto px = [dpi](int design) { return Scale(design, dpi); };
    font_ = TahomaFont(L::kFontPixels, dpi);
    const SIZE outer = OuterSize(px(L::kClientWidth), px(L::kClientHeight), kStyle, 0, dpi);
    SetWindowPos(dialog_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A combo box's height is that of its list when dropped down.
    const Place list{L::kPortList.x, L::kPortList.y, L::kPortList.width, kListDropHeight};
    for (const auto& [control, place] : {std::pair{Panel2, L::kPortLabel}, std::pair{cmbCom, list},
                                         std::pair{btnOk, L::kOk}, std::pair{btnCancel, L::kCancel}})
        MoveWindow(control, px(place.x), px(place.y), px(place.width), px(place.height), FALSE);
    for (HWND control : {Panel2, cmbCom, btnOk, btnCancel})
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), TRUE);
    // The closed list is as high as the panel beside it.
    SendMessageW(cmbCom, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1),
                 px(L::kPortList.height) - 2 * GetSystemMetrics(SM_CYEDGE) - 2);
}

void TfrmConfig::RunModal()
{
    if (dialog_ == nullptr) return;
    CentreOverOwner();
    const bool ownerWasEnabled = owner_ != nullptr && IsWindowEnabled(owner_);
    if (ownerWasEnabled) EnableWindow(owner_, FALSE);
    ShowWindow(dialog_, SW_SHOW);
    SetFocus(btnOk);
    MSG message;
    while (!closed_) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got <= 0) {
            PostQuitMessage(got == 0 ? static_cast<int>(message.wParam) : 0);  // for the main loop
            break;
        }
        if (KeyDown(message)) continue;
        DispatchWindowMessage(message);
    }
    // The owner first, so that it, not another program, becomes active.
    if (ownerWasEnabled) EnableWindow(owner_, TRUE);
    ShowWindow(dialog_, SW_HIDE);
}

// Keys with Alt are taken as the characters they make (WM_SYSCHAR), as the
// dialog manager takes mnemonics: their key-down goes on to the system, which
// then knows that Alt was pressed with another key and arms no menu when Alt
// is let go. Alt+O and Alt+C are the buttons' own mnemonics. Ctrl+Alt+P
// makes no character and comes as a key.
bool TfrmConfig::KeyDown(const MSG& message)
{
    if ((message.message != WM_KEYDOWN && message.message != WM_SYSCHAR) ||
        (message.hwnd != dialog_ && !IsChild(dialog_, message.hwnd)))
        return false;
    // The dropped-down list takes its own Enter and Escape.
    if (SendMessageW(cmbCom, CB_GETDROPPEDSTATE, 0, 0) != 0) return false;
    const bool alt = message.message == WM_SYSCHAR || (GetKeyState(VK_MENU) & 0x8000) != 0;
    ConfigKey key = ConfigKey::Other;
    if (message.message == WM_SYSCHAR ? (message.wParam == 'p' || message.wParam == 'P') : message.wParam == 'P')
        key = ConfigKey::P;
    else if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE)
        key = ConfigKey::Escape;
    else if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN)
        key = ConfigKey::Enter;
    if (key == ConfigKey::Other) return false;
    HWND focused = GetFocus();
    ConfigControl control = ConfigControl::None;
    if (focused == cmbCom || (focused != nullptr && IsChild(cmbCom, focused)))
        control = ConfigControl::PortList;
    else if (focused == btnOk && IsWindowEnabled(btnOk))
        control = ConfigControl::OkButton;
    else if (focused == btnCancel && IsWindowEnabled(btnCancel))
        control = ConfigControl::CancelButton;
    const bool used = presenter_.FormKeyDown(key, alt, control);
    // The label's mnemonic is the presenter's: the dialog manager never sees it.
    return used || message.message == WM_SYSCHAR;
}

void TfrmConfig::SetPortEntries(const std::vector<std::string>& entries)
{
    SendMessageW(cmbCom, CB_RESETCONTENT, 0, 0);
    // The list itself, when dropped down, is as wide as its longest entry
    // (a cable kind and a device path can follow the port).
    HDC dc = GetDC(cmbCom);
    const Selected selectedFont(dc, font_.get());
    int widest = 0;
    for (const std::string& entry : entries) {
        const std::wstring text = WideFromAnsi(entry);
        SendMessageW(cmbCom, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        widest = std::max<int>(widest, size.cx);
    }
    ReleaseDC(cmbCom, dc);
    SendMessageW(cmbCom, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(widest + GetSystemMetrics(SM_CXVSCROLL) + 8), 0);
}

void TfrmConfig::SelectPortEntry(int index) { SendMessageW(cmbCom, CB_SETCURSEL, static_cast<WPARAM>(index), 0); }

int TfrmConfig::SelectedPortEntry() const { return static_cast<int>(SendMessageW(cmbCom, CB_GETCURSEL, 0, 0)); }

bool TfrmConfig::PortListEnabled() const { return IsWindowEnabled(cmbCom) != FALSE; }

void TfrmConfig::FocusPortList() { SendMessageW(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(cmbCom), TRUE); }

void TfrmConfig::CloseDialog(bool)
{
    closed_ = true;  // the presenter keeps the result
}

void TfrmConfig::CentreOverOwner()
{
    RECT owner{}, self{};
    if (owner_ == nullptr || !GetWindowRect(owner_, &owner) || !GetWindowRect(dialog_, &self)) return;
    const int width = self.right - self.left;
    const int height = self.bottom - self.top;
    SetWindowPos(dialog_, nullptr, owner.left + (owner.right - owner.left - width) / 2,
                 owner.top + (owner.bottom - owner.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK TfrmConfig::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        auto* self = reinterpret_cast<TfrmConfig*>(lParam);
        self->dialog_ = dialog;
        self->Build();
        self->presenter_.FormCreate(*self);
        return FALSE;  // the focus goes to Ok when the dialog shows
    }
    auto* self = reinterpret_cast<TfrmConfig*>(GetWindowLongPtrW(dialog, DWLP_USER));
    return self != nullptr ? self->OnMessage(message, wParam, lParam) : FALSE;
}

INT_PTR TfrmConfig::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_COMMAND:
            if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kOkId)
                presenter_.btnOkClick();
            else if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kCancelId)
                presenter_.btnCancelClick();
            return TRUE;  // IDOK and IDCANCEL of the navigation: the presenter saw the keys
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_CLOSE) {  // the close box is Cancel
                presenter_.btnCancelClick();
                SetWindowLongPtrW(dialog_, DWLP_MSGRESULT, 0);
                return TRUE;
            }
            return FALSE;
        case WM_DPICHANGED: Layout(MoveForNewDpi(dialog_, wParam, lParam)); return TRUE;
        default: return FALSE;
    }
}

}  // namespace ktrb
