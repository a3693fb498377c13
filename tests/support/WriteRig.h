#pragma once

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "radio/BootLink.h"
#include "radio/PollingHost.h"
#include "radio/WriteFirmware.h"
#include "support/RecordingUi.h"
#include "support/ScratchDir.h"
#include "support/TestLine.h"

namespace ktrb::test {

// A PollingHost on a line's clock that writes down the sleeps, the TimerCom
// intervals and ticks, and lets a test act at the start of each pause and
// before each dispatch.
class RecordingHost : public Host {
public:
    // A TimerCom tick: the interval in force, and how long after the start
    // of that interval it came (on a virtual line: exactly the interval).
    struct Tick {
        int interval;
        Clock::Duration after;
    };

    RecordingHost(ProgramState& state, Clock& clock, double timeScale) : inner(state, clock, timeScale) {}

    void ProcessMessages() override
    {
        ++dispatches;
        if (onDispatch) onDispatch();
        const bool running = inner.TimerComEnabled();
        inner.ProcessMessages();
        if (running && !inner.TimerComEnabled()) ticks.push_back({inner.TimerComInterval(), Now() - intervalStart_});
    }
    Clock::TimePoint Now() const override { return inner.Now(); }
    void Sleep(int milliseconds) override
    {
        sleeps.push_back(milliseconds);
        if (onSleep) onSleep(milliseconds);
        NotePause();
        inner.Sleep(milliseconds);
    }
    void WaitForInput(Port& port, int milliseconds) override
    {
        ++inputWaits;
        NotePause();
        inner.WaitForInput(port, milliseconds);
    }
    void CheckCancel() override { inner.CheckCancel(); }
    void SetTimerComInterval(int milliseconds) override
    {
        intervals.push_back(milliseconds);
        inner.SetTimerComInterval(milliseconds);
        if (inner.TimerComEnabled()) StartInterval();  // a new interval restarts it
    }
    int TimerComInterval() const override { return inner.TimerComInterval(); }
    // WaitReply enables the timer at its start and after each piece of the
    // reply, and disables it before it returns: a wait is under way between.
    void SetTimerComEnabled(bool enabled) override
    {
        const bool was = inner.TimerComEnabled();
        inner.SetTimerComEnabled(enabled);
        if (enabled && !was) StartInterval();
        waiting_ = enabled;
    }
    bool TimerComEnabled() const override { return inner.TimerComEnabled(); }

    int SleepsOf(int milliseconds) const
    {
        return static_cast<int>(std::count(sleeps.begin(), sleeps.end(), milliseconds));
    }

    PollingHost inner;
    std::vector<int> sleeps;
    std::vector<int> intervals;
    std::vector<Tick> ticks;
    long dispatches = 0;
    long inputWaits = 0;
    // Poll pauses begun in one wait after its (scaled) interval had run out,
    // the most in any wait: a wait ends at its first poll after the tick.
    int worstPausesAfterInterval = 0;
    std::function<void(int)> onSleep;
    std::function<void()> onDispatch;

private:
    void StartInterval()
    {
        intervalStart_ = Now();
        const std::chrono::duration<double, std::milli> scaled(inner.TimerComInterval() * inner.TimeScale());
        deadline_ = intervalStart_ + std::chrono::duration_cast<Clock::Duration>(scaled);
        pausesAfterInterval_ = 0;
    }
    void NotePause()
    {
        if (waiting_ && Now() >= deadline_) {
            worstPausesAfterInterval = std::max(worstPausesAfterInterval, ++pausesAfterInterval_);
        }
    }

    bool waiting_ = false;
    Clock::TimePoint intervalStart_;
    Clock::TimePoint deadline_;
    int pausesAfterInterval_ = 0;
};

// One writer, as the desktop program has it: state, host, link, a recording
// UI, on the test program's line (COM33 where the line is a port), its host
// on the line's clock.
struct WriteRig {
    static constexpr std::int32_t kPort = 33;

    // timeScale shrinks the documented times where the line runs in real
    // time (a pty); a virtual line runs them as they are.
    explicit WriteRig(double timeScale = 1.0, std::unique_ptr<TestLine> testLine = MakeTestLine())
        : line(std::move(testLine)), host(state, line->Time(), 1.0), link(state, host, line->Ports())
    {
        SetTimeScale(timeScale);
        state.ProductName = "KTRB583";
        state.ComPortNo = kPort;
        link.SetWaitForInput(true);
    }

    // A new time scale, for a line in real time.
    void SetTimeScale(double timeScale) { host.inner.SetTimeScale(line->Virtual() ? 1.0 : timeScale); }

    // The simulated radio on the line. Its own pauses (slow40) shrink with
    // the host's times.
    std::unique_ptr<sim::Radio> StartRadio(sim::SimOptions options)
    {
        options.slow40Seconds *= host.inner.TimeScale();
        return line->StartRadio(options);
    }

    void UseFile(const std::string& name, const std::string& text) { state.SelectedFile = dir.Write(name, text); }

    WriteOutcome Run()
    {
        procedure = std::make_unique<WriteProcedure>(link, ui);
        result = procedure->Run();
        return result.outcome;
    }

    bool PortIsFree() { return line->PortIsFree(link); }

    ScratchDir dir;
    std::unique_ptr<TestLine> line;
    ProgramState state;
    RecordingHost host;
    BootLink link;
    RecordingUi ui;
    std::unique_ptr<WriteProcedure> procedure;
    WriteResult result;  // what the last Run came to
};

// The text of Label1 after a good write with these sums.
inline std::string SumsText(std::uint32_t pc, std::uint32_t chip)
{
    char text[96];
    std::snprintf(text, sizeof text, "CHECKSUM\r\n        %08X (PC)\r\n        %08X (CPU)", pc, chip);
    return text;
}

}  // namespace ktrb::test
