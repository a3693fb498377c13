#include "shell/web/WebHost.h"

#include <algorithm>

#include "shell/web/Page.h"

namespace ktrb {

void WebHost::Yield(int milliseconds, bool alsoInput)
{
    page::Wait(milliseconds, alsoInput);
    lastYield_ = Clock::now();
}

void WebHost::ProcessMessages()
{
    // A core busy without waiting (a radio that answers at once) still lets
    // the page draw now and then.
    if (Clock::now() - lastYield_ >= std::chrono::milliseconds(kSliceMs)) Yield(0, false);
    if (dispatch_) dispatch_();
    // A timer with no interval never ticks.
    if (deadline_ && interval_ > 0 && Clock::now() >= *deadline_) TimerComTimer(state_, *this);
}

void WebHost::CheckCancel()
{
    if (dispatch_) dispatch_();
}

// Sliced as the desktop program's pauses are: events are dispatched between
// the slices of a long pause.
void WebHost::Sleep(int milliseconds)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (auto left = end - Clock::now(); left > Clock::duration::zero(); left = end - Clock::now()) {
        const auto slice = std::min<long long>(std::chrono::ceil<std::chrono::milliseconds>(left).count(), kSliceMs);
        Yield(static_cast<int>(slice), false);
        if (milliseconds > kSliceMs) ProcessMessages();
    }
}

void WebHost::WaitForInput(Port& port, int milliseconds)
{
    if (port.InQueueCount() != 0) return;  // bytes, or a failure the next Receive reports
    Yield(std::max(milliseconds, 0), true);
}

std::optional<int> WebHost::MillisecondsToTimerCom() const
{
    if (!deadline_ || interval_ <= 0) return std::nullopt;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline_ - Clock::now()).count();
    return static_cast<int>(std::max<long long>(left, 0));
}

void WebHost::SetTimerComInterval(int milliseconds)
{
    interval_ = milliseconds;
    if (deadline_) deadline_ = Clock::now() + std::chrono::milliseconds(interval_);  // restarts a running timer
}

void WebHost::SetTimerComEnabled(bool enabled)
{
    if (!enabled)
        deadline_.reset();
    else if (!deadline_)
        deadline_ = Clock::now() + std::chrono::milliseconds(interval_);
}

}  // namespace ktrb
