#pragma once

// Test support: a pseudo-terminal whose slave stands in for a serial port,
// with the test as the scripted peer at the master end, and a private device
// root so that the slave can be reached by a COM number. POSIX only.

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/Bytes.h"
#include "support/Environment.h"
#include "support/ScratchDir.h"

namespace ktrb::test {

// A fresh directory as KTRB583_DEV_ROOT for the life of the object.
class TempDevRoot {
public:
    TempDevRoot() : path_(dir_.Path().string()), env_("KTRB583_DEV_ROOT", path_) {}

    const std::string& Path() const { return path_; }
    std::string Node(const std::string& name) const { return path_ + "/" + name; }

private:
    ScratchDir dir_;
    std::string path_;
    ScopedEnv env_;
};

// A pty pair. The peer keeps a descriptor of its own on the slave, as the
// simulated radio does, so that the slave keeps its settings and queued
// input while the driver closes and re-opens it, and so that the peer can
// see how many bytes wait for the driver.
class PtyPeer {
public:
    PtyPeer()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
            ADD_FAILURE() << "posix_openpt failed";
            return;
        }
        char name[128] = {};
        if (ptsname_r(master_, name, sizeof name) != 0) {
            ADD_FAILURE() << "ptsname_r failed";
            return;
        }
        slavePath_ = name;
        heldSlave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (heldSlave_ < 0) {
            ADD_FAILURE() << "cannot open " << slavePath_;
        }
    }
    ~PtyPeer()
    {
        if (heldSlave_ >= 0) {
            ::close(heldSlave_);
        }
        CloseMaster();
    }
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    const std::string& SlavePath() const { return slavePath_; }

    // Makes the slave reachable as linkPath (e.g. <dev root>/ttyUSB0 = COM33).
    void LinkAs(const std::string& linkPath) const
    {
        ASSERT_EQ(symlink(slavePath_.c_str(), linkPath.c_str()), 0) << linkPath;
    }

    // The slave's line settings, as the far end of a serial line would see them.
    termios SlaveSettings() const
    {
        termios tio{};
        EXPECT_EQ(tcgetattr(master_, &tio), 0);
        return tio;
    }
    void SetSlaveSettings(const termios& tio) const { ASSERT_EQ(tcsetattr(heldSlave_, TCSANOW, &tio), 0); }
    void MakeSlaveRaw() const
    {
        termios tio = SlaveSettings();
        cfmakeraw(&tio);
        SetSlaveSettings(tio);
    }

    // Bytes received by the slave and not yet read by anyone.
    int SlaveQueue() const
    {
        int waiting = -1;
        ioctl(heldSlave_, FIONREAD, &waiting);
        return waiting;
    }

    // Writes bytes towards the driver and returns once they wait in the
    // slave's queue, so that the driver's next non-waiting read can see them.
    void Deliver(const Bytes& bytes) const
    {
        const int before = SlaveQueue();
        Write(bytes);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (SlaveQueue() < before + static_cast<int>(bytes.size())) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "bytes did not reach the slave";
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    void Write(const Bytes& bytes) const
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
            ASSERT_GT(n, 0) << "write to the pty master failed";
            done += static_cast<std::size_t>(n);
        }
    }

    // Reads what the driver sent, until count bytes or the time limit.
    Bytes Read(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5)) const
    {
        Bytes bytes;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        std::uint8_t chunk[4096];
        while (bytes.size() < count) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                break;
            }
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) {
                break;
            }
            const ssize_t n = ::read(master_, chunk, std::min(sizeof chunk, count - bytes.size()));
            if (n <= 0) {
                break;
            }
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
        return bytes;
    }

    // What the driver sent, as soon as some has come or the time is up.
    Bytes ReadSome(std::chrono::milliseconds limit) const
    {
        if (master_ < 0) {
            std::this_thread::sleep_for(limit);  // the cable is gone: nothing comes
            return {};
        }
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(limit.count())) <= 0) {
            return {};
        }
        std::uint8_t chunk[4096];
        const ssize_t n = ::read(master_, chunk, sizeof chunk);
        return n > 0 ? Bytes(chunk, chunk + n) : Bytes{};
    }

    bool MasterOpen() const { return master_ >= 0; }

    // Pulls the cable: the slave is hung up.
    void CloseMaster()
    {
        if (master_ >= 0) {
            ::close(master_);
            master_ = -1;
        }
    }

private:
    int master_ = -1;
    int heldSlave_ = -1;
    std::string slavePath_;
};

}  // namespace ktrb::test
