#pragma once

#include <functional>
#include <optional>

#include "radio/Host.h"
#include "state/ProgramState.h"

namespace ktrb {

// The Host of programs without an event loop: the command-line writer and
// the tests. It runs on a clock (the machine's steady clock, or a virtual one
// shared with a cable in memory). TimerCom is a deadline on that clock that
// is looked at only inside ProcessMessages, as a message-driven timer ticks
// only while messages are dispatched. A time scale multiplies the timer
// interval and every Sleep, so that tests on a pty can run the documented
// time-outs quickly in real time.
class PollingHost : public Host {
public:
    using Hook = std::function<void()>;

    explicit PollingHost(ProgramState& state, double timeScale = 1.0);
    PollingHost(ProgramState& state, Clock& clock, double timeScale = 1.0);

    // Calls the hook (Ctrl-C check, a scripted Cancel), then ticks TimerCom
    // when its interval has run out.
    void ProcessMessages() override;
    Clock::TimePoint Now() const override { return clock_.Now(); }
    void Sleep(int milliseconds) override;
    // Calls the cancel check (Ctrl-C), when there is one.
    void CheckCancel() override;

    // A new interval restarts a running timer, as a GUI timer does.
    void SetTimerComInterval(int milliseconds) override;
    int TimerComInterval() const override { return interval_; }
    // Enabling a disabled timer starts a fresh interval; enabling an enabled
    // one changes nothing; disabling discards the running interval.
    void SetTimerComEnabled(bool enabled) override;
    bool TimerComEnabled() const override { return deadline_.has_value(); }

    void SetProcessMessagesHook(Hook hook) { hook_ = std::move(hook); }
    void SetCancelCheck(Hook check) { cancelCheck_ = std::move(check); }
    void SetTimeScale(double scale) { timeScale_ = scale; }
    double TimeScale() const { return timeScale_; }

private:
    Clock::Duration Scaled(int milliseconds) const;

    ProgramState& state_;
    Clock& clock_;
    double timeScale_;
    int interval_ = 0;
    std::optional<Clock::TimePoint> deadline_;  // set while the timer is enabled
    Hook hook_;
    Hook cancelCheck_;
};

}  // namespace ktrb
