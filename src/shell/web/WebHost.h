#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "radio/Host.h"
#include "state/ProgramState.h"

namespace ktrb {

// The web page as the radio code's host. The core runs on the browser's one
// thread and waits by yielding to the browser (Asyncify): every pause and
// every wait for the radio lets the page draw, and the events it queued are
// dispatched between polls, so Cancel is seen at every moment. TimerCom is a
// deadline on the clock, looked at while events are dispatched, as a
// message-driven timer ticks.
class WebHost : public Host {
public:
    // Longest stretch a pause goes without dispatching events, and longest
    // the page goes without a chance to draw while the core computes.
    static constexpr int kSliceMs = 10;

    explicit WebHost(ProgramState& state) : state_(state) {}

    // Hands the page's queued events to the program (the main window's dispatch).
    void SetDispatcher(std::function<void()> dispatch) { dispatch_ = std::move(dispatch); }

    void ProcessMessages() override;
    void Sleep(int milliseconds) override;
    void WaitForInput(Port& port, int milliseconds) override;
    // A Cancel pressed while the core was busy reaches it before the next byte.
    void CheckCancel() override;

    // Until TimerCom ticks, when it runs (for the idle message loop's wait).
    std::optional<int> MillisecondsToTimerCom() const;

    void SetTimerComInterval(int milliseconds) override;
    int TimerComInterval() const override { return interval_; }
    void SetTimerComEnabled(bool enabled) override;
    bool TimerComEnabled() const override { return deadline_.has_value(); }

private:
    using Clock = std::chrono::steady_clock;

    void Yield(int milliseconds, bool alsoInput);

    ProgramState& state_;
    std::function<void()> dispatch_;
    int interval_ = 0;
    std::optional<Clock::time_point> deadline_;  // while the timer runs
    Clock::time_point lastYield_ = Clock::now();
};

}  // namespace ktrb
