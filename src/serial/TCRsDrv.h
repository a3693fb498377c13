#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ktrb {

// Sees every chunk that crosses the line, for tracing. Optional.
class ByteTrace {
public:
    virtual ~ByteTrace() = default;
    virtual void OnSent(const std::uint8_t* data, std::size_t count, std::uint32_t baudRate) = 0;
    virtual void OnReceived(const std::uint8_t* data, std::size_t count, std::uint32_t baudRate) = 0;
};

// A thin driver for one serial port: opens it by name with fixed line
// settings, writes in chunks, reads without ever waiting. Results are 0 for
// success and 1 for failure, with the text of the last failure in LastError.
// One implementation per OS (posix/, win32/) behind this one class.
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
class TCRsDrv {
public:
    static constexpr std::intptr_t kInvalidHandle = -1;  // Handle after a failed open
    static constexpr std::uint32_t kQueueSize = 2048;    // queue size and largest single read/write

    TCRsDrv() = default;
    ~TCRsDrv();  // closes the port if it is still open
    TCRsDrv(const TCRsDrv&) = delete;
    TCRsDrv& operator=(const TCRsDrv&) = delete;

    void SetBaudRate(std::int32_t rate) { BaudRate = static_cast<std::uint32_t>(rate); }
    void SetByteSize(std::uint8_t bits) { ByteSize = bits; }
    void SetParity(std::int32_t code) { Parity = code; }
    void SetStopBits(std::int32_t code) { StopBits = code; }

    int Open(const std::string& portName);
    void Close();
    void PurgeInput();
    int Send(const std::uint8_t* data, std::uint32_t count);
    int Receive(std::uint32_t count, std::uint8_t* buffer, std::uint32_t& readCount);
    std::int32_t InQueueCount();

    // Waits up to the given time for received bytes; true when some are waiting.
    // Lets a poll loop sleep until input arrives instead of for a fixed time:
    // the wait ends as the first byte arrives, not at the next timer tick.
    bool WaitForInput(int milliseconds);

    bool IsOpen() const { return open_; }

    std::intptr_t Handle = 0;
    std::string PortName;
    std::string LastError;
    std::uint32_t BaudRate = 38400;
    std::uint8_t ByteSize = 8;
    std::int32_t Parity = 0;
    std::int32_t StopBits = 2;
    const std::uint32_t InQueueSize = kQueueSize;
    const std::uint32_t OutQueueSize = kQueueSize;

    // The system's own words for the last failure (errno text), for messages
    // that say more than LastError's fixed texts. Empty when there is none.
    std::string SystemError;
    // The system's error number for the last failure, 0 when there is none.
    int SystemErrorCode = 0;

    ByteTrace* Trace = nullptr;

private:
    bool open_ = false;
    bool locked_ = false;
    std::string lockFile_;                   // POSIX: our UUCP lock file while open, "" when none
    std::optional<std::uint8_t> lookAhead_;  // Win32: a byte WaitForInput read before Receive asked
};

}  // namespace ktrb
