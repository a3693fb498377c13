/*
 * Gives the tests a line that runs over a real pseudo-terminal. A scripted radio is a PtyEnd: it
 * links a pty slave at the device path and reads the master on its own thread, passing each chunk
 * to the test's callback. A simulated radio is started at the same path. Ports come from the
 * system factory, so the writer opens the path through the real driver. PortIsFree checks whether
 * a port is free by opening it the same way.
 */
#include "support/posix/PtyLine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "serial/TCRsDrv.h"
#include "sim/posix/SimulatedRadio.h"

namespace ktrb::test {

namespace {

// The reading thread checks stop_ once per wait, so a PtyEnd can take up to about this long to be
// destroyed.
constexpr std::chrono::milliseconds kPoll{20};  // between looks at the stop flag

// A pty at the device path, whose master a thread reads for the scripted radio.
class PtyEnd : public PeerEnd {
public:
    // The steps run in order: make the slave raw, clear the path, link it, and only then start the
    // reader.
    PtyEnd(const std::string& devicePath, TestLine::Received received) : devicePath_(devicePath)
    {
        // Raw, so that bytes written before the writer comes arrive as they are.
        peer_.MakeSlaveRaw();
        ::unlink(devicePath_.c_str());
        // LinkAs asserts that symlink succeeds, and symlink fails if the path exists, so a link
        // left by an earlier run is removed first.
        peer_.LinkAs(devicePath_);
        // The callback runs on this thread, alongside the test's own thread, and it is given this
        // end so it can answer with Send.
        thread_ = std::thread([this, received = std::move(received)] {
            while (!stop_) {
                const Bytes bytes = peer_.ReadSome(kPoll);
                if (!bytes.empty()) received(*this, bytes.data(), bytes.size());
            }
        });
    }
    ~PtyEnd() override
    {
        // The flag is set and the thread joined before any member is destroyed, because the thread
        // uses peer_ through this.
        stop_ = true;
        thread_.join();
        ::unlink(devicePath_.c_str());
    }

    void Send(const Bytes& bytes) override
    {
        // After HangUp the master is closed and sending does nothing.
        if (peer_.MasterOpen()) peer_.Write(bytes);
    }
    void HangUp() override { peer_.CloseMaster(); }

private:
    std::string devicePath_;
    PtyPeer peer_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace

PortFactory PtyLine::Ports() { return SystemPortFactory(); }

std::unique_ptr<sim::Radio> PtyLine::StartRadio(const sim::SimOptions& options)
{
    auto radio = std::make_unique<sim::SimulatedRadio>(options);
    std::string error;
    // On failure the test is marked failed and the caller gets nullptr, not a radio.
    if (!radio->Start(DevicePath(), error)) {
        ADD_FAILURE() << "the simulated radio did not start: " << error;
        return nullptr;
    }
    return radio;
}

std::unique_ptr<PeerEnd> PtyLine::Serve(Received received)
{
    return std::make_unique<PtyEnd>(DevicePath(), std::move(received));
}

bool PtyLine::PortIsFree(const BootLink& link)
{
    // A driver held by the link means the port is busy. With no node at the path there is nothing
    // to open, so the port counts as free.
    if (link.RsDrv() != nullptr) return false;
    if (::access(DevicePath().c_str(), F_OK) != 0) return true;
    TCRsDrv probe;
    probe.SetStopBits(0);
    // root_ is set only by the default constructor, so only then is the port opened by its COM
    // name, through the device root.
    const bool opened = probe.Open(root_ ? "COM" + std::to_string(kPort) : DevicePath()) == 0;
    probe.Close();
    return opened;
}

}  // namespace ktrb::test
