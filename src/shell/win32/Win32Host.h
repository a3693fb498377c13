#pragma once

#include <windows.h>

#include "radio/Host.h"

namespace ktrb {

// The desktop program as the radio code's host: waits dispatch the window
// messages, and TimerCom is a window timer of the main window, whose
// WM_TIMER comes only while messages are dispatched.
class Win32Host : public Host {
public:
    // Longest stretch a pause goes without dispatching messages.
    static constexpr int kSleepSliceMs = 10;
    static constexpr UINT_PTR kTimerComId = 1;

    // The window that receives TimerCom's WM_TIMER, once it exists.
    void SetTimerWindow(HWND window);

    void ProcessMessages() override;
    void Sleep(int milliseconds) override;

    void SetTimerComInterval(int milliseconds) override;
    int TimerComInterval() const override { return interval_; }
    void SetTimerComEnabled(bool enabled) override;
    bool TimerComEnabled() const override { return enabled_; }

private:
    void StartTimer();

    HWND window_ = nullptr;
    int interval_ = 1000;  // the platform's default interval
    bool enabled_ = false;
};

}  // namespace ktrb
