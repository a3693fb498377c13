#include "radio/PollingHost.h"

#include <thread>

namespace ktrb {

PollingHost::PollingHost(ProgramState& state, double timeScale) : state_(state), timeScale_(timeScale) {}

PollingHost::Clock::duration PollingHost::Scaled(int milliseconds) const
{
    const std::chrono::duration<double, std::milli> length(static_cast<double>(milliseconds) * timeScale_);
    return std::chrono::duration_cast<Clock::duration>(length);
}

void PollingHost::ProcessMessages()
{
    if (hook_) {
        hook_();
    }
    // A timer with no interval never ticks, like a GUI timer with interval 0.
    if (deadline_ && interval_ > 0 && Clock::now() >= *deadline_) {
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
        std::this_thread::sleep_for(Scaled(milliseconds));
    }
}

void PollingHost::SetTimerComInterval(int milliseconds)
{
    interval_ = milliseconds;
    if (deadline_) {
        deadline_ = Clock::now() + Scaled(interval_);
    }
}

void PollingHost::SetTimerComEnabled(bool enabled)
{
    if (!enabled) {
        deadline_.reset();
    } else if (!deadline_) {
        deadline_ = Clock::now() + Scaled(interval_);
    }
}

}  // namespace ktrb
