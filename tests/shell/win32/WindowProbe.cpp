// ktrb583-window-probe.exe: reads the running desktop program's windows from
// outside, for the scripts that drive it with real keys and clicks under
// Wine (scripts/test-windows-gui.sh). It prints what a person would see, or
// where a person would click:
//
//   text                 the main window's instruction text (Label1), UTF-8
//   client               the main window's client area, WIDTHxHEIGHT
//   enabled              1 when the main window takes input, else 0
//   progress             the position of the main window's progress bar, -1
//                        while it is hidden
//   point CLASS ID       the screen point "X Y" at the middle of control ID in
//                        the visible window of class CLASS (TfrmMain,
//                        TfrmMsg; #32770 for a box or the configuration dialog)
//   selection            the entry chosen in the configuration dialog's list
//   focus                the window class and control id that have the focus
//   menu                 1 while the program is in a menu (a system menu
//                        armed or dropped down), else 0
//
// Exit code 0, or 1 when the window asked for is not there.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "shell/win32/TfrmConfig.h"
#include "shell/win32/TfrmMain.h"

namespace {

using ktrb::TfrmMain;

void Print(const std::wstring& text)
{
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

// Asked by message, so that it works across processes.
std::wstring TextOf(HWND window)
{
    const auto length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const auto copied = SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

HWND MainWindow() { return FindWindowW(TfrmMain::kClassName, nullptr); }

// A visible top-level window of the main window's thread with this class.
HWND VisibleWindowOfClass(const wchar_t* className)
{
    struct Search {
        const wchar_t* className;
        HWND found;
    } search{className, nullptr};
    HWND main = MainWindow();
    if (main == nullptr) return nullptr;
    EnumThreadWindows(
        GetWindowThreadProcessId(main, nullptr),
        [](HWND window, LPARAM data) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(data);
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            if (!IsWindowVisible(window) || std::wcscmp(name, s.className) != 0) return TRUE;
            s.found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

GUITHREADINFO ThreadInfo()
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (HWND main = MainWindow()) GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &info);
    return info;
}

std::wstring Wide(const char* text)
{
    std::wstring wide;
    for (const char* c = text; *c != '\0'; ++c) wide += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    return wide;
}

int Run(int argc, char* argv[])
{
    const std::string command = argc > 1 ? argv[1] : "";
    HWND main = MainWindow();
    if (main == nullptr) return 1;
    if (command == "text") {
        Print(TextOf(GetDlgItem(GetDlgItem(main, TfrmMain::kPanel7Id), TfrmMain::kLabel1Id)));
    } else if (command == "client") {
        RECT client{};
        GetClientRect(main, &client);
        Print(std::to_wstring(client.right) + L"x" + std::to_wstring(client.bottom) + L"\n");
    } else if (command == "enabled") {
        Print(IsWindowEnabled(main) ? L"1\n" : L"0\n");
    } else if (command == "progress") {
        const HWND bar = GetDlgItem(GetDlgItem(main, TfrmMain::kPanel7Id), TfrmMain::kProgressBarId);
        Print(IsWindowVisible(bar) ? std::to_wstring(SendMessageW(bar, PBM_GETPOS, 0, 0)) + L"\n" : L"-1\n");
    } else if (command == "point" && argc == 4) {
        HWND window = VisibleWindowOfClass(Wide(argv[2]).c_str());
        HWND control = window != nullptr ? GetDlgItem(window, std::atoi(argv[3])) : nullptr;
        RECT rect{};
        if (control == nullptr || !IsWindowVisible(control) || !GetWindowRect(control, &rect)) return 1;
        Print(std::to_wstring((rect.left + rect.right) / 2) + L" " + std::to_wstring((rect.top + rect.bottom) / 2) +
              L"\n");
    } else if (command == "selection") {
        HWND dialog = VisibleWindowOfClass(L"#32770");
        HWND list = dialog != nullptr ? GetDlgItem(dialog, ktrb::TfrmConfig::kPortListId) : nullptr;
        if (list == nullptr) return 1;
        Print(std::to_wstring(SendMessageW(list, CB_GETCURSEL, 0, 0)) + L"\n");
    } else if (command == "focus") {
        const GUITHREADINFO info = ThreadInfo();
        wchar_t name[64] = {};
        if (info.hwndFocus != nullptr) GetClassNameW(info.hwndFocus, name, 64);
        Print(std::wstring(name) + L" " + std::to_wstring(GetDlgCtrlID(info.hwndFocus)) + L"\n");
    } else if (command == "menu") {
        const DWORD inMenu = GUI_INMENUMODE | GUI_SYSTEMMENUMODE | GUI_POPUPMENUMODE;
        Print((ThreadInfo().flags & inMenu) != 0 || VisibleWindowOfClass(L"#32768") != nullptr ? L"1\n" : L"0\n");
    } else {
        std::fputs("usage: ktrb583-window-probe text|client|enabled|progress|point CLASS ID|selection|focus|menu\n",
                   stderr);
        return 2;
    }
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    _setmode(_fileno(stdout), _O_BINARY);  // the texts' CR LF as they are
    const int code = Run(argc, argv);
    std::fflush(stdout);
    return code;
}
