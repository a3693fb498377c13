#pragma once

#include <chrono>
#include <memory>

#include "serial/Clock.h"
#include "serial/MemoryCable.h"
#include "sim/CableRadio.h"
#include "support/TestLine.h"

namespace ktrb::test {

// A writer's line in virtual time: a cable in memory on a virtual clock, with
// the simulated radio (sim::CableRadio) or a scripted one at the far end,
// both answering on the writer's own thread. Give the writer's host the
// line's clock and its boot link the line's ports:
//
//   test::CableLine line;
//   PollingHost host(state, line.Time());
//   BootLink link(state, host, line.Ports());
//   const auto radio = line.StartRadio(options);
//   ... write ...
//   EXPECT_EQ(line.Elapsed(), 30700ms);  // what the write took, exactly
//
// Nothing on it waits in real time: a wait with nothing coming ends at once,
// at its end, so the test's times are the protocol's, under any load.
class CableLine : public TestLine {
public:
    PortFactory Ports() override { return cable_.Ports(); }
    Clock& Time() override { return clock_; }
    bool Virtual() const override { return true; }
    std::unique_ptr<sim::Radio> StartRadio(const sim::SimOptions& options) override;
    std::unique_ptr<PeerEnd> Serve(Received received) override;
    bool PortIsFree(const BootLink& link) override;

    const MemoryCable& Cable() const { return cable_; }
    // The virtual time since the line was made.
    std::chrono::nanoseconds Elapsed() const { return clock_.Elapsed(); }

private:
    VirtualClock clock_;
    MemoryCable cable_{clock_};
};

}  // namespace ktrb::test
