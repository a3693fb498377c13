#pragma once

#include "radio/Host.h"

class QTimer;

namespace ktrb {

// The desktop program as the radio code's host: waits dispatch the GUI's
// events, and TimerCom is the main window's QTimer.
class GuiHost : public Host {
public:
    explicit GuiHost(QTimer& timerCom) : timerCom_(timerCom) {}

    // Longest stretch a pause goes without dispatching events.
    static constexpr int kSleepSliceMs = 10;

    void ProcessMessages() override;
    void Sleep(int milliseconds) override;
    // The length of the pause under way, 0 outside one. A long pause
    // dispatches events, so a handler can tell that it runs inside one.
    int PauseUnderway() const { return pauseUnderway_; }

    void SetTimerComInterval(int milliseconds) override;
    int TimerComInterval() const override;
    void SetTimerComEnabled(bool enabled) override;
    bool TimerComEnabled() const override;

private:
    QTimer& timerCom_;
    int pauseUnderway_ = 0;
};

}  // namespace ktrb
