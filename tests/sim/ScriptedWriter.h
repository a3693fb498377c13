#pragma once

// A writer driven by a test script over raw POSIX termios, independent of the
// program's own serial driver: what it sends and reads is exactly the script.

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/ProtocolBytes.h"

namespace ktrb::sim::testing {

class ScriptedWriter {
public:
    ScriptedWriter() = default;
    ~ScriptedWriter() { Close(); }
    ScriptedWriter(const ScriptedWriter&) = delete;
    ScriptedWriter& operator=(const ScriptedWriter&) = delete;

    // Opens the port raw at the bit rate (8 data bits, no parity, one stop
    // bit) and drops whatever waits in it, as a writer's open does.
    bool Open(const std::string& path, speed_t rate, bool purge = true)
    {
        Close();
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) return false;
        termios settings{};
        if (tcgetattr(fd_, &settings) != 0) return false;
        cfmakeraw(&settings);
        settings.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS);
        settings.c_cflag |= CLOCAL | CREAD | CS8;
        settings.c_cc[VMIN] = 0;
        settings.c_cc[VTIME] = 0;
        cfsetispeed(&settings, rate);
        cfsetospeed(&settings, rate);
        if (tcsetattr(fd_, TCSANOW, &settings) != 0) return false;
        if (purge) tcflush(fd_, TCIOFLUSH);
        return true;
    }

    void Close()
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    // Close and open again at another rate, as the writer does at a switch.
    bool Reopen(const std::string& path, speed_t rate)
    {
        Close();
        usleep(50 * 1000);
        return Open(path, rate);
    }

    bool Send(const Bytes& bytes)
    {
        return ::write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

    // Up to count bytes, waiting at most timeout for all of them.
    Bytes Read(std::size_t count, std::chrono::milliseconds timeout = std::chrono::milliseconds(2000))
    {
        Bytes got;
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (got.size() < count) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd in{fd_, POLLIN, 0};
            if (::poll(&in, 1, static_cast<int>(left.count())) <= 0) break;
            if ((in.revents & POLLIN) == 0) {
                hungUp_ = (in.revents & (POLLHUP | POLLERR)) != 0;
                break;
            }
            std::uint8_t buffer[256];
            const ssize_t n = ::read(fd_, buffer, std::min(sizeof buffer, count - got.size()));
            if (n <= 0) {
                hungUp_ = true;
                break;
            }
            got.insert(got.end(), buffer, buffer + n);
        }
        return got;
    }

    Bytes Exchange(const Bytes& command, std::size_t replyCount)
    {
        if (!Send(command)) return {};
        return Read(replyCount);
    }

    // True when the port answered a read with a hang-up: the cable is gone.
    bool HungUp() const { return hungUp_; }
    int Fd() const { return fd_; }

private:
    int fd_ = -1;
    bool hungUp_ = false;
};

}  // namespace ktrb::sim::testing
