#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>

#include "shell/win32/MessagePump.h"

namespace ktrb::win32test {

// True when this process can make windows (Wine needs a display).
inline bool CanMakeWindows()
{
    HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (probe == nullptr)
        return false;
    DestroyWindow(probe);
    return true;
}

// Dispatches messages until `done` holds or a generous time has passed
// (the time is no measure of speed: it only keeps a broken test from hanging).
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        DispatchWaitingMessages();
    }
    return true;
}

// Dispatches what waits now (posted row events and the like).
inline void Settle()
{
    for (int i = 0; i < 5; ++i)
        DispatchWaitingMessages();
}

inline std::wstring TextOf(HWND window)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Runs `action` once, from inside whatever modal loop is running then.
inline void SoonInModalLoop(std::function<void()> action)
{
    static std::function<void()> pending;
    pending = std::move(action);
    SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        if (pending) {
            auto run = std::move(pending);
            pending = nullptr;
            run();
        }
    });
}

}  // namespace ktrb::win32test
