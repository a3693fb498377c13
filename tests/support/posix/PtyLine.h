#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "support/TestLine.h"
#include "support/posix/PtyPeer.h"

namespace ktrb::test {

// A pseudo-terminal behind COM33 (ttyUSB0 in a device root of its own, set
// as KTRB583_DEV_ROOT), or at a device path of the test's choosing (for
// several lines side by side): the writer opens it through the real driver,
// in real time. A scripted radio is served on a thread; the simulated radio
// is ktrb583-sim's.
class PtyLine : public TestLine {
public:
    static constexpr std::int32_t kPort = 33;  // COM33 is ttyUSB0 under the device root

    PtyLine() : root_(std::in_place), devicePath_(root_->Node("ttyUSB0")) {}
    explicit PtyLine(std::string devicePath) : devicePath_(std::move(devicePath)) {}

    PortFactory Ports() override;
    Clock& Time() override { return SteadyClock(); }
    bool Virtual() const override { return false; }
    std::unique_ptr<sim::Radio> StartRadio(const sim::SimOptions& options) override;
    std::unique_ptr<PeerEnd> Serve(Received received) override;
    bool PortIsFree(const BootLink& link) override;

    // The device path behind COM33, or the one given.
    const std::string& DevicePath() const { return devicePath_; }

private:
    std::optional<TempDevRoot> root_;
    std::string devicePath_;
};

}  // namespace ktrb::test
