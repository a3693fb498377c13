/*
 * Carries out the radio boot program's exchanges over a BootLink, one at a time. Each exchange
 * sends a command with Send, waits for a reply of fixed length with Wait (which polls
 * BootLink::WaitReply), checks the bytes and returns 0 to let the write go on or a non-zero result
 * to stop it. Every public exchange first clears the note, and a failure leaves a note in words
 * with the port's system error number. BootHandshake opens the link and finds the bit rate; the
 * other exchanges need that open link, and ConfirmBitRate reopens it at 38400 bit/s.
 */
#include "radio/Exchanges.h"

#include <algorithm>
#include <cstdio>

namespace ktrb {

// "%2.2X" gives exactly two uppercase digits, so 0x4b becomes "0x4B"; the longest text, "0xFF",
// fits the 8-byte buffer with its terminator.
std::string HexByte(std::uint8_t byte)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%2.2X", static_cast<unsigned>(byte));
    return text;
}

// The longest result is 24 characters (CRLF, eight spaces, eight digits, " (CPU)"), well inside
// 48. For example, bytes 12 34 AB CD give "1234ABCD (CPU)" on a new line.
std::string FormatChipSum(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3)
{
    char text[48];
    std::snprintf(text, sizeof text, "\r\n        %2.2X%2.2X%2.2X%2.2X (CPU)", static_cast<unsigned>(b0),
                  static_cast<unsigned>(b1), static_cast<unsigned>(b2), static_cast<unsigned>(b3));
    return text;
}

Exchanges::Exchanges(BootLink& link) : link_(link) {}

void Exchanges::SetNote(std::string note, int systemError)
{
    note_ = std::move(note);
    noteSystemError_ = systemError;
}

// Builds "<what> on <port>: <driver text> (<system text>)", leaving out each part the driver left
// empty. The note's error number is the driver's SystemErrorCode, or 0 when no port is open.
void Exchanges::NotePortFailure(const std::string& what)
{
    const Port* driver = link_.RsDrv();
    std::string text = what + " on " + link_.State().LinkPortName;
    int code = 0;
    if (driver != nullptr) {
        if (!driver->LastError.empty()) text += ": " + driver->LastError;
        if (!driver->SystemError.empty()) text += " (" + driver->SystemError + ")";
        code = driver->SystemErrorCode;
    }
    SetNote(std::move(text), code);
}

int Exchanges::Send(std::span<const std::uint8_t> bytes, const std::string& what)
{
    Port* driver = link_.RsDrv();
    if (driver == nullptr) {
        SetNote("cannot send " + what + ": the link is not open");
        return 1;
    }
    // The driver returns non-zero on failure. A span's size is narrowed to 32 bits, which is ample
    // for the frames sent here.
    if (driver->Send(bytes.data(), static_cast<std::uint32_t>(bytes.size())) != 0) {
        NotePortFailure("sending " + what + " failed");
        return 1;
    }
    return 0;
}

std::int32_t Exchanges::Wait(std::uint8_t* buffer, std::int32_t count, const std::string& what)
{
    Port* driver = link_.RsDrv();
    if (driver == nullptr) {
        SetNote("cannot wait for " + what + ": the link is not open");
        return BootLink::kReplyFailed;
    }
    // The result is passed back unchanged. The note tells apart a time-out, a port failure and a
    // successful return during a stop. The time-out note quotes the host's TimerCom interval as it
    // stands now.
    const std::int32_t result = link_.WaitReply(*driver, buffer, count);
    if (result == BootLink::kReplyTimedOut) {
        SetNote("no " + what + " within " + std::to_string(link_.GetHost().TimerComInterval()) + " ms");
    } else if (result == BootLink::kReplyFailed) {
        NotePortFailure("the port failed while waiting for " + what);
    } else if (StopRequested()) {
        SetNote("stopped while waiting for " + what);
    }
    return result;
}

// A wait that returned 0 while a stop was in force ended because of the stop, not because the
// reply arrived.
bool Exchanges::Stopped(std::int32_t waitResult) const { return waitResult == BootLink::kReplyOk && StopRequested(); }

bool Exchanges::StopRequested() const { return link_.State().StopFlag || link_.State().CancelRequested; }

bool Exchanges::Cancelled()
{
    // The host gets a chance to latch a Cancel from between event dispatches, such as a signal,
    // before the flag is read.
    link_.GetHost().CheckCancel();
    return link_.State().CancelRequested;
}

void Exchanges::NoteCancelled(const std::string& what) { SetNote("cancelled before " + what); }

// False when the link does not open again, or when Cancel came during the
// pause: then the link stays closed.
bool Exchanges::Reopen(std::int32_t rate)
{
    // The link is closed before the pause so that the radio can switch rates. ReopenBootLink
    // reuses the port just closed, without searching it again for other holders.
    link_.CloseBootLink();
    link_.GetHost().Sleep(kReopenPauseMs);
    if (Cancelled()) {
        NoteCancelled("opening the link at " + std::to_string(rate) + " bit/s");
        return false;
    }
    if (!link_.ReopenBootLink(rate)) {
        SetNote("cannot open " + link_.State().LinkPortName + " at " + std::to_string(rate) +
                    " bit/s: " + link_.LastOpenError(),
                link_.LastOpenErrorCode());
        return false;
    }
    return true;
}

// Returns 1 once synchronised and answered with 0xE6, and 0 otherwise. Every failure after the
// link opens closes it again.
std::int32_t Exchanges::BootHandshake()
{
    ClearNote();
    syncRate_ = 0;
    ProgramState& state = link_.State();
    if (!link_.OpenBootLink(kSyncRates[0])) {
        SetNote("cannot open " + state.LinkPortName + ": " + link_.LastOpenError(), link_.LastOpenErrorCode());
        return 0;
    }

    // Drop whatever waits in the port from before: purge, then read what
    // arrived meanwhile. The wait's outcome does not matter.
    link_.RsDrv()->PurgeInput();
    const std::int32_t waiting = link_.RsDrv()->InQueueCount();
    if (waiting > 0) {
        std::array<std::uint8_t, BootLink::kScratchSize> stale{};
        // The scratch buffer holds at most kScratchSize bytes, so the read is capped at 2048 even
        // when more are waiting.
        link_.WaitReply(*link_.RsDrv(), stale.data(), std::min(waiting, BootLink::kScratchSize));
    }

    const std::array<std::uint8_t, 1> sync{kSyncByte};
    std::uint8_t reply = 0;
    std::int32_t status = 1;
    // Tries 9600, then 4800, then 2400 bit/s. Each pass sends up to 20 synchronisation bytes, each
    // after dispatching host events, a 10 ms pause and a Cancel check.
    for (std::size_t pass = 0; pass < kSyncRates.size(); ++pass) {
        const std::int32_t rate = kSyncRates[pass];
        if (pass > 0 && !Reopen(rate)) return 0;
        for (int attempt = 0; attempt < kSyncTriesPerPass; ++attempt) {
            link_.GetHost().ProcessMessages();
            link_.GetHost().Sleep(kSyncTryPauseMs);
            if (Cancelled()) {
                NoteCancelled("sending 0x00");
                link_.CloseBootLink();
                return 0;
            }
            if (Send(sync, "the synchronisation byte 0x00") != 0) {
                status = 1;
                // A failed send counts as a failed try, so failing on every try of a pass moves on
                // to the next rate.
                continue;
            }
            status = Wait(&reply, kReplyOneByte, "answer to 0x00 at " + std::to_string(rate) + " bit/s");
            if (StopRequested()) {
                link_.CloseBootLink();
                return 0;
            }
            if (status == BootLink::kReplyOk && reply == kSyncByte) break;
        }
        // status holds the last try's outcome. The rate is therefore taken when the loop broke on
        // a 0x00 answer, or when the last wait returned kReplyOk.
        if (status == BootLink::kReplyOk) {
            syncRate_ = rate;
            break;
        }
    }
    if (status != BootLink::kReplyOk) {
        // Send and Wait have already noted port failures, so only a time-out needs its own note
        // here.
        if (status == BootLink::kReplyTimedOut) {
            SetNote("no answer to the synchronisation byte 0x00 at 9600, 4800 or 2400 bit/s");
        }
        link_.CloseBootLink();
        return 0;
    }

    const std::array<std::uint8_t, 1> hello{kHandshakeByte};
    if (Cancelled() || Send(hello, "0x55") != 0) {
        link_.CloseBootLink();
        return 0;
    }
    const std::int32_t result = Wait(&reply, kReplyOneByte, "answer to 0x55");
    if (StopRequested() || result != BootLink::kReplyOk) {
        link_.CloseBootLink();
        return 0;
    }
    if (reply != kHandshakeAnswer) {
        SetNote("the radio answered 0x55 with " + HexByte(reply) + " instead of 0xE6");
        link_.CloseBootLink();
        return 0;
    }
    // Success leaves StopFlag set. The exchanges that follow clear it after their send and before
    // they wait.
    state.StopFlag = true;
    return 1;
}

// Returns 0 to go on and 1 to stop. Unlike AckRule, a failed send here stops the write.
std::int32_t Exchanges::RunInquiries()
{
    ClearNote();
    ProgramState& state = link_.State();
    const std::array<std::uint8_t, 1> inquiry27{kCmdInquiry27};
    if (Cancelled()) return 1;
    if (Send(inquiry27, "0x27") != 0) return 1;
    // The flag is cleared after the send. If it stayed set from the handshake, Stopped would
    // report a successful wait as a stop.
    state.StopFlag = false;
    std::array<std::uint8_t, kReply27Length> first{};
    std::int32_t result = Wait(first.data(), kReply27Length, "answer to 0x27");
    if (Stopped(result) || result != BootLink::kReplyOk) return 1;
    // The 5-byte answer to 0x27 must carry 0x80 at index 3, and the 4-byte answer to 0x29 must
    // carry 0x00 at index 2.
    if (first[3] != kInquiry27Expected) {
        SetNote("the fourth byte of the answer to 0x27 is " + HexByte(first[3]) + " instead of 0x80");
        return 1;
    }

    const std::array<std::uint8_t, 1> inquiry29{kCmdInquiry29};
    if (Cancelled()) return 1;
    if (Send(inquiry29, "0x29") != 0) return 1;
    std::array<std::uint8_t, kReply29Length> second{};
    result = Wait(second.data(), kReply29Length, "answer to 0x29");
    if (Stopped(result) || result != BootLink::kReplyOk) return 1;
    if (second[2] != kInquiry29Expected) {
        SetNote("the third byte of the answer to 0x29 is " + HexByte(second[2]) + " instead of 0x00");
        return 1;
    }
    return 0;
}

// A command that cannot be sent, or that gets no reply, lets the write go
// on; only a refusal with a non-zero error code (or with none) stops it.
std::int32_t Exchanges::AckRule(std::span<const std::uint8_t> command)
{
    ClearNote();
    ProgramState& state = link_.State();
    // command must not be empty, because its first byte names the exchange in every note.
    const std::string name = HexByte(command[0]);
    if (Cancelled()) return 1;
    if (Send(command, name) != 0) return 0;
    state.StopFlag = false;
    std::uint8_t reply = 0;
    std::int32_t result = Wait(&reply, kReplyOneByte, "answer to " + name);
    if (Stopped(result)) return 1;
    if (result != BootLink::kReplyOk) return 0;
    // Any byte other than 0x06 is followed by an error code byte. For example, reply 0x21 followed
    // by code 0x03 returns 3 and notes "error code 0x03", while code 0x00 returns 0 and the write
    // goes on.
    if (reply == kAck) return 0;

    std::uint8_t code = 0;
    result = Wait(&code, kReplyOneByte, "error code after " + name + " was answered with " + HexByte(reply));
    if (Stopped(result) || result != BootLink::kReplyOk) return 1;
    if (code != 0) SetNote("the radio refused " + name + ": " + HexByte(reply) + ", error code " + HexByte(code));
    return code;
}

// These send the fixed frames from the header: 0x10 "5N01", 0x11, and 0x3F, which selects 38400
// bit/s.
std::int32_t Exchanges::Exchange10() { return AckRule(kFrame10); }
std::int32_t Exchanges::Exchange11() { return AckRule(kFrame11); }
std::int32_t Exchanges::Exchange3F() { return AckRule(kFrame3F); }

std::int32_t Exchanges::Exchange4D()
{
    const std::array<std::uint8_t, 1> command{kCmd4D};
    return AckRule(command);
}

std::int32_t Exchanges::Exchange43()
{
    const std::array<std::uint8_t, 1> command{kCmd43};
    return AckRule(command);
}

// Reopens at 38400 bit/s and sends 0x06, which must come back as 0x06. A failed reopen or a
// different reply stops the write; a failed send or a missing reply lets it go on.
std::int32_t Exchanges::ConfirmBitRate()
{
    ClearNote();
    ProgramState& state = link_.State();
    if (!Reopen(kFastRate)) return 1;
    const std::array<std::uint8_t, 1> ack{kAck};
    if (Cancelled()) return 1;
    if (Send(ack, "0x06 at 38400 bit/s") != 0) return 0;
    state.StopFlag = false;
    std::uint8_t reply = 0;
    const std::int32_t result = Wait(&reply, kReplyOneByte, "answer to 0x06 at 38400 bit/s");
    if (Stopped(result)) return 1;
    if (result != BootLink::kReplyOk) return 0;
    if (reply != kAck) {
        SetNote("the radio answered 0x06 at 38400 bit/s with " + HexByte(reply));
        return 1;
    }
    return 0;
}

std::int32_t Exchanges::Exchange40()
{
    ClearNote();
    ProgramState& state = link_.State();
    state.StopFlag = false;
    const std::array<std::uint8_t, 1> command{kCmd40};
    if (Cancelled()) return 1;
    if (Send(command, "0x40") != 0) return 1;
    std::uint8_t reply = 0;
    // The command is sent only once. Each of up to ten waits comes after a 500 ms pause, and a
    // time-out simply waits again.
    for (int attempt = 0; attempt < kExchange40Tries; ++attempt) {
        link_.GetHost().Sleep(kExchange40PauseMs);
        const std::int32_t result = Wait(&reply, kReplyOneByte, "answer to 0x40");
        if (Stopped(result)) return 1;
        if (result == BootLink::kReplyTimedOut) continue;
        if (result != BootLink::kReplyOk) return 1;
        if (reply == kAck) return 0;
        // The error code lands in the same buffer; a failed wait leaves the
        // first reply byte there, and that is what comes back.
        const std::uint8_t first = reply;
        const std::int32_t codeResult = Wait(&reply, kReplyOneByte, "error code after 0x40");
        if (Stopped(codeResult)) return 1;
        if (reply != 0) {
            SetNote("the radio refused 0x40: " + HexByte(first) +
                    (codeResult == BootLink::kReplyOk ? ", error code " + HexByte(reply) : ", no error code"));
        }
        return reply;
    }
    SetNote("no answer to 0x40 after " + std::to_string(kExchange40Tries) + " waits");
    return 1;
}

// Returns the fourth byte of the 5-byte status, so any non-zero status stops the write. A failed
// send or a missing reply returns 0.
std::int32_t Exchanges::Exchange4F()
{
    ClearNote();
    ProgramState& state = link_.State();
    const std::array<std::uint8_t, 1> command{kCmdStatus};
    if (Cancelled()) return 1;
    if (Send(command, "0x4F") != 0) return 0;
    state.StopFlag = false;
    std::array<std::uint8_t, kReplyStatusLength> reply{};
    const std::int32_t result = Wait(reply.data(), kReplyStatusLength, "answer to 0x4F");
    if (Stopped(result)) return 1;
    if (result != BootLink::kReplyOk) return 0;
    if (reply[3] != 0)
        SetNote("the radio reports status " + HexByte(reply[3]) + " (fourth byte of the answer to 0x4F)");
    return reply[3];
}

std::int32_t Exchanges::ReadChipSum()
{
    ClearNote();
    ProgramState& state = link_.State();
    const std::array<std::uint8_t, 1> command{kCmdChipSum};
    if (Cancelled()) return 1;
    if (Send(command, "0x4B") != 0) return 0;
    state.StopFlag = false;
    std::array<std::uint8_t, kReplyChipSumLength> reply{};
    const std::int32_t result = Wait(reply.data(), kReplyChipSumLength, "answer to 0x4B");
    if (Stopped(result)) return 1;
    if (result != BootLink::kReplyOk) return 0;
    // Only bytes 2 to 5 of the 7-byte answer make up the sum. Without an answer, ChipSumText keeps
    // its earlier text and the result is still 0.
    state.ChipSumText = FormatChipSum(reply[2], reply[3], reply[4], reply[5]);
    return 0;
}

}  // namespace ktrb
