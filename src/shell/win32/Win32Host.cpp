#include "shell/win32/Win32Host.h"

#include <algorithm>

#include "shell/win32/MessagePump.h"

namespace ktrb {

void Win32Host::SetTimerWindow(HWND window)
{
    window_ = window;
    if (enabled_) StartTimer();
}

// The main window stays painted and the progress window's Cancel is seen
// while a write waits. A WM_QUIT met here is left for the main loop.
void Win32Host::ProcessMessages() { DispatchWaitingMessages(); }

// A pause as long as the reply wait's idle poll is a plain sleep. A longer
// one goes in slices with messages dispatched between them; each slice
// ends early when input arrives, so Cancel is seen at once.
void Win32Host::Sleep(int milliseconds)
{
    if (milliseconds <= kSleepSliceMs) {
        ::Sleep(static_cast<DWORD>(std::max(milliseconds, 0)));
        return;
    }
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
    for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
        const DWORD slice = static_cast<DWORD>(std::min<ULONGLONG>(end - now, kSleepSliceMs));
        MsgWaitForMultipleObjectsEx(0, nullptr, slice, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        ProcessMessages();
    }
}

// SetTimer on a running timer replaces it: a new interval restarts it, as
// the reply wait expects.
void Win32Host::SetTimerComInterval(int milliseconds)
{
    interval_ = milliseconds;
    if (enabled_) StartTimer();
}

// Enabling a running timer leaves its interval running; enabling a stopped
// one starts a fresh interval.
void Win32Host::SetTimerComEnabled(bool enabled)
{
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (enabled)
        StartTimer();
    else if (window_ != nullptr)
        KillTimer(window_, kTimerComId);
}

void Win32Host::StartTimer()
{
    if (window_ != nullptr)
        SetTimer(window_, kTimerComId, static_cast<UINT>(std::max(interval_, USER_TIMER_MINIMUM)), nullptr);
}

}  // namespace ktrb
