#pragma once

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

// A PollingHost that writes down the sleeps and the TimerCom intervals, and
// lets a test act at the start of each pause and before each dispatch.
class RecordingHost : public Host {
public:
    RecordingHost(ProgramState& state, double timeScale) : inner(state, timeScale) {}

    void ProcessMessages() override
    {
        ++dispatches;
        if (onDispatch) onDispatch();
        inner.ProcessMessages();
    }
    void Sleep(int milliseconds) override
    {
        sleeps.push_back(milliseconds);
        if (onSleep) onSleep(milliseconds);
        inner.Sleep(milliseconds);
    }
    void CheckCancel() override { inner.CheckCancel(); }
    void SetTimerComInterval(int milliseconds) override
    {
        intervals.push_back(milliseconds);
        inner.SetTimerComInterval(milliseconds);
    }
    int TimerComInterval() const override { return inner.TimerComInterval(); }
    void SetTimerComEnabled(bool enabled) override { inner.SetTimerComEnabled(enabled); }
    bool TimerComEnabled() const override { return inner.TimerComEnabled(); }

    int SleepsOf(int milliseconds) const
    {
        int n = 0;
        for (int s : sleeps) n += s == milliseconds ? 1 : 0;
        return n;
    }

    PollingHost inner;
    std::vector<int> sleeps;
    std::vector<int> intervals;
    long dispatches = 0;
    std::function<void(int)> onSleep;
    std::function<void()> onDispatch;
};

// One writer, as the desktop program has it: state, host, link, a recording
// UI, on the test program's line (COM33 where the line is a port).
struct WriteRig {
    static constexpr std::int32_t kPort = 33;

    explicit WriteRig(double timeScale = 1.0, std::unique_ptr<TestLine> testLine = MakeTestLine())
        : line(std::move(testLine)), host(state, timeScale), link(state, host, line->Ports())
    {
        state.ProductName = "KTRB583";
        state.ComPortNo = kPort;
        link.SetWaitForInput(true);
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
