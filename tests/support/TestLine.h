#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "radio/BootLink.h"
#include "serial/MemoryCable.h"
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
// simulated or a scripted radio at the other. The radio tests run on a cable
// in memory, on every system (CableLine); the end-to-end tests run the same
// bodies through the real driver on a pseudo-terminal behind COM33
// (posix/PtyLine.h). A test program links the one it runs on (OnCable.cpp or
// posix/OnPty.cpp), which defines MakeTestLine.
class TestLine {
public:
    using Received = std::function<void(const std::uint8_t* data, std::size_t count)>;

    virtual ~TestLine() = default;

    // The writer's ports, for its BootLink.
    virtual PortFactory Ports() = 0;
    // The simulated radio at the far end, serving; nullptr (and a test
    // failure) when it cannot start.
    virtual std::unique_ptr<sim::Radio> StartRadio(const sim::SimOptions& options) = 0;
    // Serves a scripted radio at the far end: received gets what the writer
    // sends, on a thread of the line's, until the end is gone. nullptr when
    // the line cannot be served.
    virtual std::unique_ptr<PeerEnd> Serve(Received received) = 0;
    // The writer's port is free again: the link holds none, and the port
    // (where it still exists) can be opened.
    virtual bool PortIsFree(const BootLink& link) = 0;
};

// The line of this test program.
std::unique_ptr<TestLine> MakeTestLine();

// A cable in memory. A scripted radio answers on the writer's thread, as
// the writer's bytes arrive.
class CableLine : public TestLine {
public:
    PortFactory Ports() override { return cable_.Ports(); }
    std::unique_ptr<sim::Radio> StartRadio(const sim::SimOptions& options) override;
    std::unique_ptr<PeerEnd> Serve(Received received) override;
    bool PortIsFree(const BootLink& link) override;

    const MemoryCable& Cable() const { return cable_; }

private:
    MemoryCable cable_;
};

}  // namespace ktrb::test
