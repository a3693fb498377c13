#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "radio/Host.h"
#include "serial/TCRsDrv.h"
#include "state/ProgramState.h"

namespace ktrb {

// The serial connection to the radio's boot program: its life (open, close,
// probe) and the one polling routine with which every exchange waits for the
// radio's reply. At most one driver exists at a time.
class BootLink {
public:
    static constexpr int kScratchSize = 2048;     // WaitReply's scratch, the largest reply count
    static constexpr int kIdlePollMs = 10;        // pause of a poll that found nothing

    // WaitReply's results.
    static constexpr std::int32_t kReplyOk = 0;       // received, or stopped (look at StopFlag)
    static constexpr std::int32_t kReplyFailed = 1;   // the driver's Receive failed
    static constexpr std::int32_t kReplyTimedOut = 2; // TimerCom ticked first

    BootLink(ProgramState& state, Host& host);
    ~BootLink();
    BootLink(const BootLink&) = delete;
    BootLink& operator=(const BootLink&) = delete;

    bool OpenBootLink(std::int32_t rate);
    void CloseBootLink();
    bool ProbePort(std::int32_t portNumber);
    std::int32_t WaitReply(TCRsDrv& driver, std::uint8_t* buffer, std::int32_t count);

    // The driver of the open link, or nullptr.
    TCRsDrv* RsDrv() const { return rsDrv_.get(); }

    // Opens this device instead of "COM" + ComPortNo (a command-line writer's
    // --port /dev/ttyUSB0). LinkPortName then holds the device path.
    void SetPortOverride(std::string portName) { portOverride_ = std::move(portName); }
    // The driver's error texts from the last Open that failed, for messages.
    const std::string& LastOpenError() const { return lastOpenError_; }
    // Attached to every driver this link creates.
    void SetTrace(ByteTrace* trace) { trace_ = trace; }

    // When on, a poll that found nothing waits for input to arrive (up to the
    // same 10 ms) instead of sleeping for the whole pause.
    void SetWaitForInput(bool on) { waitForInput_ = on; }

    ProgramState& state() { return state_; }
    Host& host() { return host_; }

private:
    bool openDriver(std::int32_t rate, std::int32_t stopBits, const std::string& portName);

    ProgramState& state_;
    Host& host_;
    std::unique_ptr<TCRsDrv> rsDrv_;
    std::string portOverride_;
    std::string lastOpenError_;
    ByteTrace* trace_ = nullptr;
    bool waitForInput_ = false;
};

}  // namespace ktrb
