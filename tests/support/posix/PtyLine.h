#pragma once

#include <cstdint>
#include <string>

#include "support/TestLine.h"
#include "support/posix/PtyPeer.h"

namespace ktrb::test {

// A pseudo-terminal behind COM33 (ttyUSB0 in a device root of its own, set
// as KTRB583_DEV_ROOT): the writer opens it through the real driver. A
// scripted radio is served on a thread; the simulated radio is ktrb583-sim's.
class PtyLine : public TestLine {
public:
    static constexpr std::int32_t kPort = 33;  // COM33 is ttyUSB0 under the device root

    PortFactory Ports() override;
    std::unique_ptr<sim::Radio> StartRadio(const sim::SimOptions& options) override;
    std::unique_ptr<PeerEnd> Serve(Received received) override;
    bool PortIsFree(const BootLink& link) override;

    // The device path behind COM33.
    std::string DevicePath() const { return root_.node("ttyUSB0"); }

private:
    TempDevRoot root_;
};

}  // namespace ktrb::test
