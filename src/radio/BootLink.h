#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "radio/Host.h"
#include "serial/Port.h"
#include "state/ProgramState.h"

namespace ktrb {

// How a poll of the reply wait that found nothing pauses: sleeping the whole
// pause, or waiting up to the same pause for input and going on as soon as a
// byte arrives (the default: a write then runs at the line's speed).
enum class IdlePoll { Sleep, WaitForInput };

constexpr const char* kIdlePollVariable = "KTRB583_POLL";  // environment: "sleep" or "wait"

// "sleep" or "wait"; nothing for any other text.
std::optional<IdlePoll> ParseIdlePoll(std::string_view text);
// KTRB583_POLL when it names a way, otherwise IdlePoll::WaitForInput.
IdlePoll DefaultIdlePoll();

// The serial connection to the radio's boot program: its life (open, close,
// probe) and the one polling routine with which every exchange waits for the
// radio's reply. Each opening takes a fresh port from the factory it was
// given (the OS's driver, or a test's cable); at most one exists at a time.
class BootLink {
public:
    static constexpr int kScratchSize = 2048;  // WaitReply's scratch, the largest reply count
    static constexpr int kIdlePollMs = 10;     // pause of a poll that found nothing

    // WaitReply's results.
    static constexpr std::int32_t kReplyOk = 0;        // received, or stopped (look at StopFlag)
    static constexpr std::int32_t kReplyFailed = 1;    // the driver's Receive failed
    static constexpr std::int32_t kReplyTimedOut = 2;  // TimerCom ticked first

    BootLink(ProgramState& state, Host& host, PortFactory ports);
    ~BootLink();
    BootLink(const BootLink&) = delete;
    BootLink& operator=(const BootLink&) = delete;

    bool OpenBootLink(std::int32_t rate);
    // Opens the link again, at another bit rate, on the port it closed a
    // moment ago (the handshake's next pass, the switch to 38400 bit/s). That
    // port was this attempt's until then, so it is not searched again for
    // other programs that hold it; any other port is, as by OpenBootLink.
    bool ReopenBootLink(std::int32_t rate);
    void CloseBootLink();
    bool ProbePort(std::int32_t portNumber);
    std::int32_t WaitReply(Port& driver, std::uint8_t* buffer, std::int32_t count);

    // The port of the open link, or nullptr.
    Port* RsDrv() const { return rsDrv_.get(); }

    // Opens this device instead of "COM" + ComPortNo (a command-line writer's
    // --port /dev/ttyUSB0). LinkPortName then holds the device path.
    void SetPortOverride(std::string portName) { portOverride_ = std::move(portName); }
    // The port's error texts from the last Open that failed, for messages,
    // and the system's error number behind them (0 when none).
    const std::string& LastOpenError() const { return lastOpenError_; }
    int LastOpenErrorCode() const { return lastOpenErrorCode_; }
    // Attached to every port this link opens.
    void SetTrace(ByteTrace* trace) { trace_ = trace; }
    // Told a port's Notice after each opening that brought one.
    using NoticeSink = std::function<void(const std::string&)>;
    void SetNoticeSink(NoticeSink sink) { noticeSink_ = std::move(sink); }

    // How a poll that found nothing pauses; DefaultIdlePoll() until set.
    void SetIdlePoll(IdlePoll way) { idlePoll_ = way; }
    IdlePoll GetIdlePoll() const { return idlePoll_; }
    // On: IdlePoll::WaitForInput; off: IdlePoll::Sleep.
    void SetWaitForInput(bool on) { idlePoll_ = on ? IdlePoll::WaitForInput : IdlePoll::Sleep; }

    ProgramState& State() { return state_; }
    Host& GetHost() { return host_; }

private:
    bool OpenDriver(std::int32_t rate, std::int32_t stopBits, const std::string& portName, bool again = false);

    ProgramState& state_;
    Host& host_;
    PortFactory ports_;
    std::unique_ptr<Port> rsDrv_;
    std::string portOverride_;
    std::string closedPort_;  // the port of the link closed last, until the next opening
    std::string lastOpenError_;
    int lastOpenErrorCode_ = 0;
    ByteTrace* trace_ = nullptr;
    NoticeSink noticeSink_;
    IdlePoll idlePoll_ = DefaultIdlePoll();
};

}  // namespace ktrb
