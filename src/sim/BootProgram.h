#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/SimOptions.h"

namespace ktrb::sim {

// Bytes of the boot protocol as the radio's boot program sees them.
inline constexpr std::uint8_t kSync = 0x00;            // bit-rate synchronisation byte, and its answer
inline constexpr std::uint8_t kHandshake = 0x55;       // handshake byte that follows synchronisation
inline constexpr std::uint8_t kHandshakeReply = 0xE6;  // the answer to the handshake byte
inline constexpr std::uint8_t kAck = 0x06;             // command accepted; also the writer's new-rate confirmation
inline constexpr std::uint8_t kNak = 0x15;             // programming block refused
inline constexpr std::uint8_t kErrorReply = 0x90;      // command refused; an error code follows
inline constexpr std::uint8_t kInquiry27 = 0x27;       // inquiry, 5-byte answer whose fourth byte is 0x80
inline constexpr std::uint8_t kInquiry29 = 0x29;       // inquiry, 4-byte answer whose third byte is 0x00
inline constexpr std::uint8_t kSelect10 = 0x10;        // selection frame carrying "5N01"
inline constexpr std::uint8_t kSelect11 = 0x11;        // selection frame carrying 0x00
inline constexpr std::uint8_t kSelectRate3F = 0x3F;    // selection frame of the new bit rate
inline constexpr std::uint8_t kCommand40 = 0x40;       // step before programming, acknowledged
inline constexpr std::uint8_t kStatusInquiry = 0x4F;   // status inquiry, 5-byte answer whose fourth byte is 0x00
inline constexpr std::uint8_t kCommand4D = 0x4D;       // command before programming, acknowledged
inline constexpr std::uint8_t kCommand43 = 0x43;       // command that selects programming, acknowledged
inline constexpr std::uint8_t kProgramBlock = 0x50;    // programming block or end block
inline constexpr std::uint8_t kSumInquiry = 0x4B;      // asks for the 32-bit sum of the flash

// Error codes that follow kErrorReply.
inline constexpr std::uint8_t kErrorSum = 0x11;     // a frame whose bytes do not add up to 0, or that never completed
inline constexpr std::uint8_t kErrorDevice = 0x21;  // a 0x10 frame that selects another device
inline constexpr std::uint8_t kErrorClockMode = 0x22;  // a 0x11 frame that selects another clock mode
inline constexpr std::uint8_t kErrorBitRate = 0x24;    // a 0x3F frame with other parameters
inline constexpr std::uint8_t kErrorCommand = 0x80;    // a command that is unknown or out of place

// The three selection frames, sum bytes included.
inline constexpr std::array<std::uint8_t, 7> kFrame10{0x10, 0x04, 0x35, 0x4E, 0x30, 0x31, 0x08};
inline constexpr std::array<std::uint8_t, 4> kFrame11{0x11, 0x01, 0x00, 0xEE};
inline constexpr std::array<std::uint8_t, 10> kFrame3F{0x3F, 0x07, 0x01, 0x80, 0x04, 0x56, 0x02, 0x04, 0x02, 0xD7};

inline constexpr int kNewBitRate = 38400;                      // the rate the 0x3F frame selects
inline constexpr int kBlockDataSize = 128;                     // data bytes of a programming block
inline constexpr int kBlockSize = 1 + 4 + kBlockDataSize + 1;  // command, address, data, sum byte
inline constexpr int kEndBlockSize = 6;                        // 50 FF FF FF FF B4
inline constexpr std::uint32_t kEndBlockAddress = 0xFFFFFFFF;  // the address that marks the end block
inline constexpr std::size_t kFlashSize = 0x80000;             // 512 KiB
inline constexpr std::chrono::milliseconds kUnitTimeout{
    1000};  // a frame or block must be complete this long after its first byte

// The writer's line as the radio hears it.
struct LineSettings {
    int bitsPerSecond = 0;
    int stopBits = 1;
    bool eightNoParity = true;  // 8 data bits, no parity
    int BitsPerByte() const { return 1 + (eightNoParity ? 8 : 9) + stopBits; }
    // The time a byte takes on the line, to the nanosecond (rounded down); 0
    // at no rate.
    std::chrono::nanoseconds ByteTime() const
    {
        if (bitsPerSecond <= 0) return std::chrono::nanoseconds::zero();
        return std::chrono::nanoseconds(std::int64_t{BitsPerByte()} * 1'000'000'000 / bitsPerSecond);
    }
};

// The noise fault's garbage for the writer's input queue, at most 2048 bytes
// (the most a writer drops before its handshake). It never holds the bytes a
// writer waits for at the start (0x00, 0x06, 0xE6), so a writer that keeps it
// fails.
std::vector<std::uint8_t> NoiseBytes(int count);

// What the radio does after a byte: wait, answer, pull the cable.
struct BootAction {
    std::chrono::duration<double> delay{0};  // before the reply
    std::vector<std::uint8_t> reply;
    bool unplug = false;  // after the reply
};

// The boot program's protocol: fed byte by byte with the line settings at
// which each arrived, it keeps the flash and decides every answer. No I/O.
class BootProgram {
public:
    using Clock = std::chrono::steady_clock;

    explicit BootProgram(SimOptions options);

    void NoteLine(const LineSettings& line);  // the line as a byte arrives
    BootAction Receive(std::uint8_t byte, const LineSettings& line, Clock::time_point now);
    // A frame or block left incomplete past its time.
    std::optional<Clock::time_point> Deadline() const;
    BootAction Expire(Clock::time_point now);
    void NoteFault(const std::string& fault);

    bool Done() const { return report_.sessionsServed >= options_.sessions; }
    const std::vector<std::uint8_t>& Flash() const { return flash_; }
    SimReport Report() const;

private:
    enum class Phase { NoSession, Syncing, Selecting, AwaitingNewRate, Commands, Finished, Failed };

    void NoteCommand(std::uint8_t byte);
    void StartSession(Clock::time_point now);
    void EndSession(bool finished);
    bool SessionOpen() const;
    bool Heard(const LineSettings& line, int listeningRate);
    bool RateAccepted(int bitsPerSecond) const;
    static bool Fire(std::optional<int>& once, int value);
    BootAction Refuse(std::uint8_t code);
    BootAction Nak();
    BootAction Acknowledge(std::uint8_t command, bool& flag);
    BootAction Dispatch(std::uint8_t byte, const LineSettings& line, Clock::time_point now);
    BootAction SelectingCommand(std::uint8_t byte, Clock::time_point now);
    BootAction ProgrammingCommand(std::uint8_t byte, Clock::time_point now);
    BootAction Unit(Clock::time_point now);
    BootAction Lose(std::uint8_t command, bool endBlock, BootAction action);
    BootAction Frame();
    BootAction Block(Clock::time_point now);

    SimOptions options_;
    SimReport report_;
    std::vector<std::uint8_t> flash_;
    std::size_t unitSize_ = 0;  // bytes the unit in unit_ needs; 0 while its length byte is due

    Phase phase_ = Phase::NoSession;
    std::optional<int> syncedRate_;
    bool selected10_ = false;
    bool selected11_ = false;
    bool entered40_ = false;
    bool selected43_ = false;
    int nextBlock_ = 0;
    Clock::time_point sessionStart_;
    std::vector<std::uint8_t> unit_;  // a frame or block being received
    Clock::time_point unitDeadline_;

    // Faults not yet fired.
    std::optional<int> badE6_;
    std::optional<int> nakBlock_;
    std::optional<int> unplugAfterBlock_;
    std::optional<int> ackErrorCommand_;
    bool slow40Pending_;
    std::optional<std::uint8_t> loseReply_;
    bool silentReported_ = false;
};

std::uint32_t FlashSum(const std::vector<std::uint8_t>& flash);

}  // namespace ktrb::sim
