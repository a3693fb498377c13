#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "radio/BootLink.h"

namespace ktrb {

// Bytes of the radio's boot protocol.
constexpr std::uint8_t kSyncByte = 0x00;         // bit-rate synchronisation byte, and its answer
constexpr std::uint8_t kHandshakeByte = 0x55;    // sent once the bit rate is synchronised
constexpr std::uint8_t kHandshakeAnswer = 0xE6;  // the boot program's answer to 0x55
constexpr std::uint8_t kAck = 0x06;              // acknowledge; also sent once at the new bit rate
constexpr std::uint8_t kCmdInquiry27 = 0x27;     // inquiry, answered by 5 bytes
constexpr std::uint8_t kCmdInquiry29 = 0x29;     // inquiry, answered by 4 bytes
constexpr std::uint8_t kCmd40 = 0x40;            // the step before programming, answered slowly
constexpr std::uint8_t kCmdStatus = 0x4F;        // status inquiry, answered by 5 bytes
constexpr std::uint8_t kCmd4D = 0x4D;            // selection under the acknowledge rule
constexpr std::uint8_t kCmd43 = 0x43;            // selection under the acknowledge rule
constexpr std::uint8_t kCmdChipSum = 0x4B;       // read the chip's sum, answered by 7 bytes

constexpr std::uint8_t kInquiry27Expected = 0x80;  // fourth byte of the 0x27 answer
constexpr std::uint8_t kInquiry29Expected = 0x00;  // third byte of the 0x29 answer

// The three fixed frames: command, length, parameters, sum byte (all add up to 0).
constexpr std::array<std::uint8_t, 7> kFrame10{0x10, 0x04, 0x35, 0x4E, 0x30, 0x31, 0x08};  // "5N01"
constexpr std::array<std::uint8_t, 4> kFrame11{0x11, 0x01, 0x00, 0xEE};
constexpr std::array<std::uint8_t, 10> kFrame3F{0x3F, 0x07, 0x01, 0x80, 0x04,
                                                0x56, 0x02, 0x04, 0x02, 0xD7};  // 38400 bit/s

// Reply lengths.
constexpr std::int32_t kReplyOneByte = 1;        // answers to 0x00 and 0x55, acknowledges, error codes
constexpr std::int32_t kReply27Length = 5;       // answer to 0x27
constexpr std::int32_t kReply29Length = 4;       // answer to 0x29
constexpr std::int32_t kReplyStatusLength = 5;   // answer to 0x4F
constexpr std::int32_t kReplyChipSumLength = 7;  // answer to 0x4B

// Bit rates and pauses.
constexpr std::array<std::int32_t, 3> kSyncRates{9600, 4800, 2400};  // the handshake's three passes
constexpr std::int32_t kFastRate = 38400;                            // the rate that the 0x3F frame selects
constexpr int kSyncTriesPerPass = 20;                                // 0x00 bytes sent at most per pass
constexpr int kSyncTryPauseMs = 10;                                  // pause before each synchronisation byte
constexpr int kReopenPauseMs = 50;                                   // pause between closing and re-opening the link
constexpr int kExchange40Tries = 10;                                 // waits for the answer to 0x40
constexpr int kExchange40PauseMs = 500;                              // pause before each of those waits

// "\r\n        %2.2X%2.2X%2.2X%2.2X (CPU)" for the third to sixth bytes of a 0x4B answer.
std::string FormatChipSum(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3);

// The radio's side of a write, one exchange at a time, over the open boot
// link. Each exchange returns the documented result (0 to go on; the
// handshake 1 for success). Alongside, it keeps a note in words of why it
// ended as it did, which a front end may show; the window never does.
class Exchanges {
public:
    explicit Exchanges(BootLink& link);

    std::int32_t BootHandshake();
    std::int32_t RunInquiries();
    std::int32_t AckRule(std::span<const std::uint8_t> command);
    std::int32_t Exchange10();
    std::int32_t Exchange11();
    std::int32_t Exchange3F();
    std::int32_t ConfirmBitRate();
    std::int32_t Exchange40();
    std::int32_t Exchange4F();
    std::int32_t Exchange4D();
    std::int32_t Exchange43();
    std::int32_t ReadChipSum();

    // Building blocks, shared with the transfer.
    // Sends on the open link; the driver's result (0 sent, 1 failed).
    int Send(std::span<const std::uint8_t> bytes, const std::string& what);
    // WaitReply on the open link; notes a time-out or a port failure.
    std::int32_t Wait(std::uint8_t* buffer, std::int32_t count, const std::string& what);
    // A wait that a stop ended: it returned 0 and received nothing.
    bool Stopped(std::int32_t waitResult) const;
    // A stop in force: StopFlag, or the user's Cancel.
    bool StopRequested() const;
    // The user's Cancel, looked at before every send: a cancelled exchange
    // ends with its stopped result and sends nothing more.
    bool Cancelled();

    // Why the last exchange ended, in words; empty when nothing went wrong.
    const std::string& Note() const { return note_; }
    // The system's error number behind the note (errno), 0 when none.
    int NoteSystemError() const { return noteSystemError_; }
    void SetNote(std::string note, int systemError = 0);
    void ClearNote() { SetNote({}); }

    // The bit rate at which the last handshake synchronised, 0 when it did not.
    std::int32_t SyncRate() const { return syncRate_; }
    // Programming blocks the last transfer sent, and those the radio acknowledged.
    std::int32_t BlocksSent() const { return blocksSent_; }
    void SetBlocksSent(std::int32_t count) { blocksSent_ = count; }
    std::int32_t BlocksAcknowledged() const { return blocksAcknowledged_; }
    void SetBlocksAcknowledged(std::int32_t count) { blocksAcknowledged_ = count; }

    ProgramState& State() { return link_.State(); }

private:
    bool Reopen(std::int32_t rate);
    void NoteCancelled(const std::string& what);
    void NotePortFailure(const std::string& what);

    BootLink& link_;
    std::string note_;
    int noteSystemError_ = 0;
    std::int32_t syncRate_ = 0;
    std::int32_t blocksSent_ = 0;
    std::int32_t blocksAcknowledged_ = 0;
};

// "0x4B" for a byte, as the notes name commands and replies.
std::string HexByte(std::uint8_t byte);

}  // namespace ktrb
