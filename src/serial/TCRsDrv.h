#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "serial/Port.h"

namespace ktrb {

// A thin driver for one serial port: opens it by name with fixed line
// settings, writes in chunks, reads without ever waiting. Results are 0 for
// success and 1 for failure, with the text of the last failure in LastError.
// The OS's Port: one implementation per OS (posix/, win32/) behind this one
// class.
//
// Port names: "COMn" (on POSIX through the port map, serial/PortMap.h), at
// most 11 characters; on POSIX an absolute device path ("/dev/ttyUSB0") is
// taken as it stands, without a length limit.
//
// A driver holds its port only between a successful Open and Close (or its
// destruction). An Open that fails releases whatever it had opened and leaves
// Handle at kInvalidHandle; on a driver that holds no port, Send and
// InQueueCount fail with "Invalid Handle Error" and never touch a handle.
// On POSIX the port is held exclusively (flock, TIOCEXCL and a UUCP lock
// file); a port that another process already has open or locked is refused
// with "Port Open Error" before anything on it changes (SystemError names the
// holder: "in use by minicom (pid 1234)" or "locked by ..."). A port that has
// gone away (cable pulled, pty master closed) makes InQueueCount and Receive
// fail instead of reporting an empty queue for ever.
class TCRsDrv : public Port {
public:
    static constexpr std::intptr_t kInvalidHandle = -1;  // Handle after a failed open
    static constexpr std::uint32_t kQueueSize = 2048;    // queue size and largest single read/write

    TCRsDrv();
    ~TCRsDrv() override;  // closes the port if it is still open

    int Open(const std::string& portName) override;
    void Close() override;
    void PurgeInput() override;
    int Send(const std::uint8_t* data, std::uint32_t count) override;
    int Receive(std::uint32_t count, std::uint8_t* buffer, std::uint32_t& readCount) override;
    std::int32_t InQueueCount() override;

    // Lets a poll loop sleep until input arrives instead of for a fixed time:
    // the wait ends as the first byte arrives, not at the next timer tick.
    bool WaitForInput(int milliseconds) override;

    bool IsOpen() const override { return open_; }

    std::intptr_t Handle = 0;
    std::string PortName;
    const std::uint32_t InQueueSize = kQueueSize;
    const std::uint32_t OutQueueSize = kQueueSize;

private:
    // What one system keeps besides the handle while the port is held (the
    // POSIX lock file, the Win32 look-ahead byte): defined in posix/ and win32/.
    struct SystemState;

    // Open's two halves, each 0 or 1 as Open. ClaimPort makes the port ours
    // (Handle set) or fails holding nothing; ApplyLineSettings configures the
    // claimed port and, when it fails, releases it again.
    int ClaimPort();
    int ApplyLineSettings();
    // Receive's system half, called only when InQueueCount has told of
    // `waiting` bytes: reads at most `wanted` of them into `buffer` without
    // waiting. 0 with `got` set (perhaps 0), or 1 on a failure of the line.
    int ReadWaiting(std::uint32_t waiting, std::uint32_t wanted, std::uint8_t* buffer, std::uint32_t& got);

    bool open_ = false;
    std::unique_ptr<SystemState> system_;
};

// The port factory of the real programs: a TCRsDrv for every opening.
inline PortFactory SystemPortFactory()
{
    return [] { return std::make_unique<TCRsDrv>(); };
}

}  // namespace ktrb
