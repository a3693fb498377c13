#include "radio/BootLink.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace ktrb {

namespace {

constexpr std::int32_t kByteSize = 8;       // data bits of both ways of opening
constexpr std::int32_t kParityNone = 0;     // parity code: none
constexpr std::int32_t kLinkStopBits = 0;   // stop-bits code of the link: one
constexpr std::int32_t kProbeStopBits = 2;  // stop-bits code of the probe: two
constexpr std::int32_t kProbeRate = 4800;   // bit rate of the probe
constexpr const char* kComPrefix = "COM";   // port names are "COM" and the number

std::string ComName(std::int32_t number) { return kComPrefix + std::to_string(number); }

}  // namespace

std::optional<IdlePoll> ParseIdlePoll(std::string_view text)
{
    if (text == "sleep") return IdlePoll::Sleep;
    if (text == "wait") return IdlePoll::WaitForInput;
    return std::nullopt;
}

IdlePoll DefaultIdlePoll()
{
    const char* value = std::getenv(kIdlePollVariable);
    return value == nullptr ? IdlePoll::WaitForInput : ParseIdlePoll(value).value_or(IdlePoll::WaitForInput);
}

BootLink::BootLink(ProgramState& state, Host& host, PortFactory ports)
    : state_(state), host_(host), ports_(std::move(ports))
{
}

BootLink::~BootLink() { CloseBootLink(); }

bool BootLink::OpenDriver(std::int32_t rate, std::int32_t stopBits, const std::string& portName, bool again)
{
    // At most one link: a link still open is closed before another is made.
    CloseBootLink();
    const bool heldJustNow = again && portName == closedPort_;
    closedPort_.clear();
    std::unique_ptr<Port> driver = ports_();
    driver->SearchHolders = !heldJustNow;
    driver->SetBaudRate(rate);
    driver->SetParity(kParityNone);
    driver->SetByteSize(kByteSize);
    driver->SetStopBits(stopBits);
    driver->Trace = trace_;
    state_.LinkPortName = portName;
    lastOpenError_.clear();
    lastOpenErrorCode_ = 0;
    const int opened = driver->Open(portName);
    if (!driver->Notice.empty() && noticeSink_) noticeSink_(driver->Notice);
    if (opened != 0) {
        lastOpenError_ = driver->LastError;
        lastOpenErrorCode_ = driver->SystemErrorCode;
        if (!driver->SystemError.empty()) {
            lastOpenError_ += ": " + driver->SystemError;
        }
        return false;  // the failed port holds nothing and goes away here
    }
    rsDrv_ = std::move(driver);
    return true;
}

bool BootLink::OpenBootLink(std::int32_t rate)
{
    const std::string portName = portOverride_.empty() ? ComName(state_.ComPortNo) : portOverride_;
    return OpenDriver(rate, kLinkStopBits, portName);
}

bool BootLink::ReopenBootLink(std::int32_t rate)
{
    const std::string portName = portOverride_.empty() ? ComName(state_.ComPortNo) : portOverride_;
    return OpenDriver(rate, kLinkStopBits, portName, true);
}

void BootLink::CloseBootLink()
{
    if (rsDrv_) {
        closedPort_ = state_.LinkPortName;
        rsDrv_->Close();
        rsDrv_.reset();
    }
}

bool BootLink::ProbePort(std::int32_t portNumber)
{
    if (!OpenDriver(kProbeRate, kProbeStopBits, ComName(portNumber))) {
        return false;
    }
    CloseBootLink();
    return true;
}

std::int32_t BootLink::WaitReply(Port& driver, std::uint8_t* buffer, std::int32_t count)
{
    if (count < 1 || count > kScratchSize) {
        return kReplyFailed;  // no caller asks for that; never overrun the scratch
    }
    std::array<std::uint8_t, kScratchSize> scratch{};  // zeros at the start of each wait
    std::int32_t received = 0;
    std::int32_t result = kReplyOk;

    state_.ReplyTimedOut = false;
    host_.SetTimerComEnabled(true);
    while (!state_.StopFlag && !state_.CancelRequested) {
        // Ask for the whole count each time, never beyond the scratch.
        const auto wanted = static_cast<std::uint32_t>(std::min(count, kScratchSize - received));
        std::uint32_t got = 0;
        if (driver.Receive(wanted, scratch.data() + received, got) != 0) {
            result = kReplyFailed;
            break;
        }
        // Bytes read in the poll that sees the tick are dropped with the rest.
        if (state_.ReplyTimedOut) {
            result = kReplyTimedOut;
            break;
        }
        if (got == 0) {
            if (idlePoll_ == IdlePoll::WaitForInput) {
                host_.WaitForInput(driver, kIdlePollMs);
            } else {
                host_.Sleep(kIdlePollMs);
            }
        } else {
            host_.SetTimerComEnabled(false);
            received += static_cast<std::int32_t>(got);
            if (received >= count) {
                std::memcpy(buffer, scratch.data(), static_cast<std::size_t>(count));  // the rest is dropped
                break;
            }
            host_.SetTimerComEnabled(true);  // a fresh interval for the next piece
        }
        host_.ProcessMessages();
    }
    host_.SetTimerComEnabled(false);
    return result;
}

}  // namespace ktrb
