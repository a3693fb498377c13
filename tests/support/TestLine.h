#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "radio/BootLink.h"
#include "serial/Clock.h"
#include "sim/Radio.h"
#include "support/Bytes.h"

namespace ktrb::test {

// The far end of a line, as a scripted radio (ScriptedPeer) serves it.
class PeerEnd {
public:
    virtual ~PeerEnd() = default;
    virtual void Send(const Bytes& bytes) = 0;  // towards the writer
    virtual void HangUp() = 0;                  // pulls the cable
};

// Where a test's writer meets its radio: the writer's ports at one end, a
// simulated or a scripted radio at the other, and the clock the line runs
// on. The radio tests run on a cable in memory in virtual time, on every
// system (CableLine.h); the end-to-end tests run the same bodies in real
// time through the real driver on a pseudo-terminal behind COM33
// (posix/PtyLine.h). A test program links the one it runs on (OnCable.cpp or
// posix/OnPty.cpp), which defines MakeTestLine.
class TestLine {
public:
    // What the writer sent, and the end that answers it.
    using Received = std::function<void(PeerEnd& end, const std::uint8_t* data, std::size_t count)>;

    virtual ~TestLine() = default;

    // The writer's ports, for its BootLink.
    virtual PortFactory Ports() = 0;
    // The clock the writer's host must run on to share the line's time.
    virtual Clock& Time() = 0;
    // Virtual time: waits take no real time, and the line's times can be
    // asserted exactly. Real time (a pty) allows bounds only, and documented
    // time-outs are scaled down there to keep the tests short.
    virtual bool Virtual() const = 0;
    // The simulated radio at the far end, serving; nullptr (and a test
    // failure) when it cannot start.
    virtual std::unique_ptr<sim::Radio> StartRadio(const sim::SimOptions& options) = 0;
    // Serves a scripted radio at the far end: received gets what the writer
    // sends, as the line delivers it, until the end is gone. nullptr when
    // the line cannot be served.
    virtual std::unique_ptr<PeerEnd> Serve(Received received) = 0;
    // The writer's port is free again: the link holds none, and the port
    // (where it still exists) can be opened.
    virtual bool PortIsFree(const BootLink& link) = 0;
};

// The line of this test program.
std::unique_ptr<TestLine> MakeTestLine();

}  // namespace ktrb::test
