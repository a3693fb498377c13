/*
 * Gives programs without an event loop a Host that runs on a Clock. TimerCom is an optional
 * deadline, checked only when ProcessMessages runs. Sleeps and intervals are multiplied by the
 * time scale.
 */
#include "radio/PollingHost.h"

namespace ktrb {

PollingHost::PollingHost(ProgramState& state, double timeScale) : PollingHost(state, SteadyClock(), timeScale) {}

PollingHost::PollingHost(ProgramState& state, Clock& clock, double timeScale)
    : state_(state), clock_(clock), timeScale_(timeScale)
{
}

// For example, 500 ms at scale 0.01 becomes 5 ms; duration_cast truncates any fraction toward
// zero.
Clock::Duration PollingHost::Scaled(int milliseconds) const
{
    const std::chrono::duration<double, std::milli> length(static_cast<double>(milliseconds) * timeScale_);
    return std::chrono::duration_cast<Clock::Duration>(length);
}

void PollingHost::ProcessMessages()
{
    // The hook runs first, so a Cancel that it scripts is already in effect in the same dispatch.
    if (hook_) {
        hook_();
    }
    // A timer with no interval never ticks, like a GUI timer with interval 0.
    if (deadline_ && interval_ > 0 && clock_.Now() >= *deadline_) {
        // TimerComTimer disables the timer, so it ticks once until it is enabled again.
        TimerComTimer(state_, *this);
    }
}

void PollingHost::CheckCancel()
{
    if (cancelCheck_) {
        cancelCheck_();
    }
}

void PollingHost::Sleep(int milliseconds)
{
    if (milliseconds > 0) {
        clock_.SleepFor(Scaled(milliseconds));
    }
}

void PollingHost::SetTimerComInterval(int milliseconds)
{
    interval_ = milliseconds;
    // The deadline moves only while the timer runs; a stopped timer picks up the new interval when
    // it is enabled.
    if (deadline_) {
        deadline_ = clock_.Now() + Scaled(interval_);
    }
}

void PollingHost::SetTimerComEnabled(bool enabled)
{
    if (!enabled) {
        deadline_.reset();
    } else if (!deadline_) {
        deadline_ = clock_.Now() + Scaled(interval_);
    }
}

}  // namespace ktrb
