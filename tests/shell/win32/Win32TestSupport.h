#pragma once

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "shell/win32/MessagePump.h"

namespace ktrb::win32test {

// True when this process can make windows (Wine needs a display).
inline bool CanMakeWindows()
{
    HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (probe == nullptr) return false;
    DestroyWindow(probe);
    return true;
}

// Dispatches messages until `done` holds or a generous time has passed
// (the time is no measure of speed: it only keeps a broken test from hanging).
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        DispatchWaitingMessages();
    }
    return true;
}

// Dispatches what waits now (posted row events and the like).
inline void Settle()
{
    for (int i = 0; i < 5; ++i) DispatchWaitingMessages();
}

inline std::wstring TextOf(HWND window)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The colours of these client points of a control as it paints itself
// (WM_PRINTCLIENT into a bitmap: whatever lies over it on screen aside).
inline std::vector<COLORREF> PrintedPixels(HWND control, const std::vector<POINT>& points)
{
    RECT client{};
    GetClientRect(control, &client);
    HDC screen = GetDC(control);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ old = SelectObject(memory, bitmap);
    SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT | PRF_ERASEBKGND);
    std::vector<COLORREF> colours;
    for (const POINT& at : points) colours.push_back(GetPixel(memory, at.x, at.y));
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(control, screen);
    return colours;
}

// The contrast ratio of two colours as WCAG defines it: 1 (none) to 21.
inline double Contrast(COLORREF a, COLORREF b)
{
    const auto luminance = [](COLORREF colour) {
        const auto channel = [](int value) {
            const double c = value / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(GetRValue(colour)) + 0.7152 * channel(GetGValue(colour)) +
               0.0722 * channel(GetBValue(colour));
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The dialog this thread shows (a box, the configuration dialog), brought
// to the front, or nullptr.
inline HWND ThreadDialog()
{
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM result) -> BOOL {
            wchar_t name[16] = {};
            GetClassNameW(window, name, 16);
            if (IsWindowVisible(window) && std::wstring(name) == L"#32770") {
                *reinterpret_cast<HWND*>(result) = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    if (found != nullptr) SetForegroundWindow(found);
    return found;
}

// A box's result when the watchdog had to end it.
inline constexpr int kWatchdogResult = 999;

// Runs `action` once, from inside whatever modal loop is running then. A
// dialog that is still open some seconds later is ended (a box with
// kWatchdogResult, the configuration dialog by its close box), so that a
// dialog that ignores the action fails the test instead of hanging it.
inline void SoonInModalLoop(std::function<void()> action)
{
    struct Watch {
        std::function<void()> action;
        HWND dialog = nullptr;
        int ticks = 0;
        UINT_PTR timer = 0;
    };
    static Watch watch;
    constexpr UINT kTickMs = 50;
    constexpr int kWatchdogTicks = 200;                     // ten seconds
    if (watch.timer != 0) KillTimer(nullptr, watch.timer);  // one watch at a time
    watch = Watch{std::move(action)};
    watch.timer = SetTimer(nullptr, 0, kTickMs, [](HWND, UINT, UINT_PTR id, DWORD) {
        if (id != watch.timer) {
            KillTimer(nullptr, id);
        } else if (watch.action) {
            // Once the dialog is on screen (a fresh display can take a while).
            watch.dialog = ThreadDialog();
            if (watch.dialog == nullptr) return;
            auto run = std::move(watch.action);
            watch.action = nullptr;
            run();
        } else if (!IsWindow(watch.dialog) || !IsWindowVisible(watch.dialog)) {
            KillTimer(nullptr, id);
            watch.timer = 0;
        } else if (++watch.ticks > kWatchdogTicks) {
            EndDialog(watch.dialog, kWatchdogResult);
            PostMessageW(watch.dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
            KillTimer(nullptr, id);
            watch.timer = 0;
        }
    });
}

}  // namespace ktrb::win32test
