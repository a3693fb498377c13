#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ktrb {

// The LastError texts of every port, worded as the documented driver words them.
inline constexpr const char* kPortOpenError = "Port Open Error";
inline constexpr const char* kSetupCommError = "SetupComm Error";
inline constexpr const char* kSetCommTimeoutsError = "SetCommTimeouts Error";
inline constexpr const char* kSetCommStateError = "SetCommState Error";
inline constexpr const char* kInvalidHandleError = "Invalid Handle Error";
inline constexpr const char* kClearCommError = "ClearCommError";
inline constexpr const char* kReadFileError = "ReadFile Error";

// "WriteFile Error [n]": n is what the failing write call moved.
inline std::string WriteFileError(std::uint32_t written) { return "WriteFile Error [" + std::to_string(written) + "]"; }

// Sees every chunk that crosses the line, for tracing. Optional.
class ByteTrace {
public:
    virtual ~ByteTrace() = default;
    virtual void OnSent(const std::uint8_t* data, std::size_t count, std::uint32_t baudRate) = 0;
    virtual void OnReceived(const std::uint8_t* data, std::size_t count, std::uint32_t baudRate) = 0;
};

// A serial line as the boot protocol sees it: opened by name with the line
// settings stored before, written in chunks, read without ever waiting.
// Results are 0 for success and 1 for failure, with the documented text of
// the last failure in LastError and the system's own words in SystemError.
// TCRsDrv is the OS's port (posix/, win32/); MemoryCable makes ports that
// meet a scripted or simulated radio in memory.
class Port {
public:
    virtual ~Port() = default;
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    // Stored for the next Open; they change nothing on a port that is open.
    void SetBaudRate(std::int32_t rate) { BaudRate = static_cast<std::uint32_t>(rate); }
    void SetByteSize(std::uint8_t bits) { ByteSize = bits; }
    void SetParity(std::int32_t code) { Parity = code; }
    void SetStopBits(std::int32_t code) { StopBits = code; }

    virtual int Open(const std::string& portName) = 0;
    virtual void Close() = 0;
    virtual void PurgeInput() = 0;
    virtual int Send(const std::uint8_t* data, std::uint32_t count) = 0;
    // Reads what has arrived, at most count bytes; readCount may be 0.
    virtual int Receive(std::uint32_t count, std::uint8_t* buffer, std::uint32_t& readCount) = 0;
    // Received bytes waiting, or -1 on failure (a port that has gone away).
    virtual std::int32_t InQueueCount() = 0;
    // Waits up to the given time for received bytes; true when some are
    // waiting, or when the port has failed (the next Receive tells).
    virtual bool WaitForInput(int milliseconds) = 0;
    virtual bool IsOpen() const = 0;

    // The line settings: bit rate, data bits, parity code (0 none, 1 odd,
    // 2 even, 3 mark, 4 space) and stop-bits code (0 one, 1 one and a half,
    // 2 two); of the codes only the low byte counts.
    std::uint32_t BaudRate = 38400;
    std::uint8_t ByteSize = 8;
    std::int32_t Parity = 0;
    std::int32_t StopBits = 2;
    // Whether the next Open first looks for other programs that have the
    // port open. Off for a re-open of the port this link held until a moment
    // ago (a bit-rate switch): on a busy machine the search through every
    // process takes a radio's patience, and it found nobody a moment ago;
    // flock, TIOCEXCL and the lock file still keep other programs out.
    bool SearchHolders = true;

    std::string LastError;
    // The system's own words for the last failure, for messages that say more
    // than LastError's fixed texts; empty when there is none.
    std::string SystemError;
    // The system's error number for the last failure, 0 when there is none.
    int SystemErrorCode = 0;
    // What the last Open did that is no failure but worth telling (a stale
    // lock file removed); empty when nothing.
    std::string Notice;

    ByteTrace* Trace = nullptr;

protected:
    Port() = default;

    // Forgets the last failure, as every operation that reports one does first.
    void ClearErrors()
    {
        LastError.clear();
        SystemError.clear();
        SystemErrorCode = 0;
    }
};

// Makes a fresh port for each opening of a link: the real programs' makes a
// TCRsDrv (SystemPortFactory), a test's may make the near end of a cable.
using PortFactory = std::function<std::unique_ptr<Port>()>;

}  // namespace ktrb
