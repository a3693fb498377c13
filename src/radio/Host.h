#pragma once

#include "serial/Clock.h"
#include "serial/Port.h"
#include "state/ProgramState.h"

namespace ktrb {

// What the radio code needs from the program that runs it. The write runs on
// one thread and waits by polling; between polls the host dispatches its own
// events (the GUI repaints and serves Cancel, the CLI checks for Ctrl-C).
// Time reaches the write only through its host: Now, Sleep, WaitForInput
// and TimerCom (tests on a cable in memory run them on a virtual clock).
//
// TimerCom is the one-shot reply timer: it ticks only while events are
// dispatched (inside ProcessMessages), and its tick calls TimerComTimer.
// Enabling a disabled timer starts a fresh interval; disabling discards it.
class Host {
public:
    virtual ~Host() = default;

    virtual void ProcessMessages() = 0;
    // The time of the write's clock (the machine's steady clock unless the
    // host runs on another).
    virtual Clock::TimePoint Now() const { return SteadyClock().Now(); }
    virtual void Sleep(int milliseconds) = 0;
    // The pause of a poll that found nothing, when the link waits for input:
    // up to the given time, over as soon as the port has input. The port
    // waits in its own time (a cable in memory: its clock's); the time is
    // not scaled, since the wait ends with the input anyway.
    virtual void WaitForInput(Port& port, int milliseconds) { port.WaitForInput(milliseconds); }

    // Looked at right before every byte the write sends. A host whose user
    // can cancel between its event dispatches (a signal) latches it here.
    virtual void CheckCancel() {}

    virtual void SetTimerComInterval(int milliseconds) = 0;
    virtual int TimerComInterval() const = 0;
    virtual void SetTimerComEnabled(bool enabled) = 0;
    virtual bool TimerComEnabled() const = 0;
};

// The TimerCom tick: a one-shot that marks the reply wait as timed out.
inline void TimerComTimer(ProgramState& state, Host& host)
{
    host.SetTimerComEnabled(false);
    state.ReplyTimedOut = true;
}

// The Cancel button (or Ctrl-C): ends the reply wait in progress and stops
// the write before it sends another byte.
inline void RequestCancel(ProgramState& state)
{
    state.StopFlag = true;
    state.CancelRequested = true;
}

}  // namespace ktrb
