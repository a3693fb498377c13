/*
 * Simulates the radio's boot program for a writer. BootProgram takes each received byte with the
 * line settings it arrived at and returns a BootAction: a reply, a delay before it, and whether to
 * unplug. An attempt opens with a sync byte and then passes through bit-rate synchronisation, the
 * handshake, three selection frames, a confirmation at the new rate, and programming commands
 * whose blocks fill a 512 KiB flash erased to 0xFF. Frames and blocks gather in unit_ until they
 * are complete or Expire finds their deadline passed. Most fault options fire once, and the report
 * collects commands, rates, garbled bytes and sessions.
 */
#include "sim/BootProgram.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <utility>

namespace ktrb::sim {

namespace {

// Appends the byte that makes all bytes of a reply add up to 0 modulo 256.
std::vector<std::uint8_t> WithSumByte(std::vector<std::uint8_t> bytes)
{
    // Example: 30 03 01 80 add up to 0xB4, so 0x4C is appended and the total becomes 0x100. A sum
    // whose low byte is 0 gets 0x00, since 0x100 narrows to 0.
    const unsigned sum = std::accumulate(bytes.begin(), bytes.end(), 0u);
    bytes.push_back(static_cast<std::uint8_t>(0x100 - (sum & 0xFF)));
    return bytes;
}

bool SumsToZero(const std::vector<std::uint8_t>& bytes)
{
    return (std::accumulate(bytes.begin(), bytes.end(), 0u) & 0xFF) == 0;
}

std::string Hex(std::uint8_t byte)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

// Answers that the writer judges only in part; the other bytes form a small
// frame of their own: a code, a length, the data and a sum byte.
std::vector<std::uint8_t> Inquiry27Reply() { return WithSumByte({0x30, 0x03, 0x01, 0x80}); }  // fourth byte 0x80
std::vector<std::uint8_t> Inquiry29Reply() { return WithSumByte({0x31, 0x01, 0x00}); }        // third byte 0x00
std::vector<std::uint8_t> StatusReply() { return WithSumByte({0x5F, 0x02, 0x00, 0x00}); }     // fourth byte: no error

std::vector<std::uint8_t> SumReply(std::uint32_t sum)
{
    // The sum goes most significant byte first, after the code 0x5A and the length 4.
    return WithSumByte({0x5A, 0x04, static_cast<std::uint8_t>(sum >> 24), static_cast<std::uint8_t>(sum >> 16),
                        static_cast<std::uint8_t>(sum >> 8), static_cast<std::uint8_t>(sum)});
}

// Only these commands start a frame during selection; other bytes are answered at once or refused.
bool IsFrameCommand(std::uint8_t byte) { return byte == kSelect10 || byte == kSelect11 || byte == kSelectRate3F; }

constexpr int kMaxNoise = 2048;  // garbage bytes at most; the writer drops up to 2048

}  // namespace

std::vector<std::uint8_t> NoiseBytes(int count)
{
    std::vector<std::uint8_t> bytes;
    // A fixed seed and a linear congruential step give the same noise on every call with the same
    // count.
    std::uint32_t state = 0x2545F491;
    // Bytes a writer waits for are skipped rather than counted, so the loop runs until enough
    // other bytes exist. A count of zero or less gives none.
    while (static_cast<int>(bytes.size()) < std::min(count, kMaxNoise)) {
        state = state * 1103515245u + 12345u;
        const auto byte = static_cast<std::uint8_t>(state >> 16);
        if (byte != kSync && byte != kAck && byte != kHandshakeReply) bytes.push_back(byte);
    }
    return bytes;
}

std::uint32_t FlashSum(const std::vector<std::uint8_t>& flash)
{
    // An erased flash of 0x80000 bytes of 0xFF sums to 133,693,440, far below 2^32, so the 32-bit
    // sum cannot wrap.
    return std::accumulate(flash.begin(), flash.end(), std::uint32_t{0});
}

BootProgram::BootProgram(SimOptions options)
    : options_(std::move(options)),
      flash_(kFlashSize, 0xFF),
      nakBlock_(options_.nakBlock),
      unplugAfterBlock_(options_.unplugAfterBlock),
      slow40Pending_(options_.slow40Seconds > 0),
      loseReply_(options_.loseReply)
{
    // The faults are copied so they can be cleared once fired while options_ keeps its settings;
    // Acknowledge still reads ackError's code from options_.
    if (options_.badE6) badE6_ = *options_.badE6;
    if (options_.ackError) ackErrorCommand_ = options_.ackError->first;
}

void BootProgram::NoteLine(const LineSettings& line)
{
    // A pair is added only when the rate or the stop bits differ from the last pair, so a run of
    // bytes at one setting leaves a single entry. The two lists always grow together, which keeps
    // stopBitsSeen.back() valid once ratesSeen has an entry.
    if (report_.ratesSeen.empty() || report_.ratesSeen.back() != line.bitsPerSecond ||
        report_.stopBitsSeen.back() != line.stopBits) {
        report_.ratesSeen.push_back(line.bitsPerSecond);
        report_.stopBitsSeen.push_back(line.stopBits);
    }
}

void BootProgram::NoteFault(const std::string& fault) { report_.faultsHit.push_back(fault); }

SimReport BootProgram::Report() const
{
    SimReport report = report_;
    report.sum = FlashSum(flash_);
    return report;
}

std::optional<BootProgram::Clock::time_point> BootProgram::Deadline() const
{
    // A deadline exists only while a frame or block is half received.
    if (unit_.empty()) return std::nullopt;
    return unitDeadline_;
}

BootAction BootProgram::Expire(Clock::time_point now)
{
    if (unit_.empty() || now < unitDeadline_) return {};
    // A unit not complete by its deadline is dropped and ends the attempt: a block with a NAK, a
    // frame with a sum error.
    const bool wasBlock = unit_.front() == kProgramBlock;
    unit_.clear();
    return wasBlock ? Nak() : Refuse(kErrorSum);
}

BootAction BootProgram::Receive(std::uint8_t byte, const LineSettings& line, Clock::time_point now)
{
    // Counted even after the last session and while silent.
    ++report_.bytesReceived;
    if (Done()) return {};
    if (options_.silent) {
        // The silent fault never answers, but it still records commands and notes itself once.
        if (!silentReported_) NoteFault("silent");
        silentReported_ = true;
        NoteCommand(byte);
        return {};
    }
    if (unit_.empty()) {
        NoteCommand(byte);
        // A byte outside a unit is a command; Lose may then swallow its reply.
        return Lose(byte, false, Dispatch(byte, line, now));
    }

    // The rest of a frame or block, heard at the rate of its phase.
    if (!Heard(line, phase_ == Phase::Selecting ? *syncedRate_ : kNewBitRate)) return {};
    // Only a heard byte gets this far. An unheard one was counted as garbled and leaves the unit
    // waiting for its deadline.
    unit_.push_back(byte);
    if (unitSize_ == 0 && unit_.front() != kProgramBlock && unit_.size() == 2) {
        // Example: a frame starting 10 04 needs 2 + 4 + 1 = 7 bytes, the length of kFrame10.
        unitSize_ = 2 + std::size_t{unit_[1]} + 1;  // command, length, parameters, sum byte
    }
    if (unitSize_ == 0 && unit_.front() == kProgramBlock && unit_.size() == 5) {
        // Four 0xFF address bytes mark a 6-byte end block; any other address means 134 bytes (1 +
        // 4 + 128 + 1).
        const bool end = std::all_of(unit_.begin() + 1, unit_.end(), [](std::uint8_t b) { return b == 0xFF; });
        unitSize_ = end ? kEndBlockSize : kBlockSize;
    }
    if (unitSize_ != 0 && unit_.size() >= unitSize_) {
        const std::uint8_t command = unit_.front();
        const bool endBlock = command == kProgramBlock && unitSize_ == kEndBlockSize;
        return Lose(command, endBlock, Unit(now));
    }
    return {};
}

// The first reply to the chosen command never reaches the writer; the
// command itself took effect. Of the blocks only the end block's counts.
BootAction BootProgram::Lose(std::uint8_t command, bool endBlock, BootAction action)
{
    if (!loseReply_ || *loseReply_ != command || action.reply.empty()) return action;
    if (command == kProgramBlock && !endBlock) return action;
    // The fault fires once; later replies to the same command get through.
    loseReply_.reset();
    NoteFault("lost-reply " + Hex(command));
    action.reply.clear();
    return action;
}

void BootProgram::NoteCommand(std::uint8_t byte)
{
    auto& commands = report_.commands;
    // A run of repeated syncs, or of programming blocks, is kept as one entry. Every other command
    // is recorded each time, repeats included.
    const bool repeats = byte == kSync || byte == kProgramBlock;
    if (repeats && !commands.empty() && commands.back() == byte) return;
    commands.push_back(byte);
}

BootAction BootProgram::Dispatch(std::uint8_t byte, const LineSettings& line, Clock::time_point now)
{
    if (byte == kSync) {
        // A sync in the middle of an attempt: the writer gave up and starts again.
        if (SessionOpen() && phase_ != Phase::Syncing) {
            // The broken attempt counts as a session served; if that was the last one, the sync is
            // ignored.
            EndSession(false);
            if (Done()) return {};
        }
        // A sync before any attempt, or after a finished or failed one, opens a new attempt, which
        // erases the flash. Syncs during Syncing stay in the same attempt and may change
        // syncedRate_.
        if (!SessionOpen()) StartSession(now);
        if (RateAccepted(line.bitsPerSecond) && line.eightNoParity) {
            syncedRate_ = line.bitsPerSecond;
            return {.reply = {kSync}};
        }
        // A sync at a rate not in the options, or not in 8N, gets no answer and counts as garbled.
        ++report_.garbledBytes;
        return {};
    }

    switch (phase_) {
        case Phase::NoSession:
        case Phase::Finished:
        case Phase::Failed: return {};  // only a sync starts an attempt
        case Phase::Syncing:
            // Until synchronised the boot program only measures the bit rate.
            if (byte != kHandshake || !syncedRate_ || !Heard(line, *syncedRate_)) return {};
            // Reached only by the handshake byte heard at the rate of the last answered sync; any
            // other byte in this phase goes unanswered.
            phase_ = Phase::Selecting;
            // The bad-e6 fault answers its given byte in place of 0xE6 and fails the attempt.
            if (badE6_) {
                const auto answer = static_cast<std::uint8_t>(*badE6_);
                badE6_.reset();
                NoteFault("bad-e6 " + Hex(answer));
                EndSession(false);
                return {.reply = {answer}};
            }
            return {.reply = {kHandshakeReply}};
        case Phase::Selecting:
            // syncedRate_ is set here, because Selecting follows only a handshake heard at the
            // synced rate.
            if (!Heard(line, *syncedRate_)) return {};
            return SelectingCommand(byte, now);
        case Phase::AwaitingNewRate:
            // Only the confirmation at the new rate is heard.
            if (!Heard(line, kNewBitRate)) return {};
            // Any other byte heard at the new rate is refused with the command error, which fails
            // the attempt.
            if (byte != kAck) return Refuse(kErrorCommand);
            phase_ = Phase::Commands;
            return {.reply = {kAck}};
        case Phase::Commands:
            if (!Heard(line, kNewBitRate)) return {};
            return ProgrammingCommand(byte, now);
    }
    return {};
}

BootAction BootProgram::SelectingCommand(std::uint8_t byte, Clock::time_point now)
{
    switch (byte) {
        case kInquiry27: return {.reply = Inquiry27Reply()};
        case kInquiry29: return {.reply = Inquiry29Reply()};
        case kStatusInquiry: return {.reply = StatusReply()};
        default: break;
    }
    // Inquiries leave the state unchanged. A selection command byte starts a frame that must be
    // complete within kUnitTimeout, and any other byte fails the attempt.
    if (!IsFrameCommand(byte)) return Refuse(kErrorCommand);
    unit_ = {byte};
    unitSize_ = 0;
    unitDeadline_ = now + kUnitTimeout;
    return {};
}

BootAction BootProgram::ProgrammingCommand(std::uint8_t byte, Clock::time_point now)
{
    switch (byte) {
        case kInquiry27: return {.reply = Inquiry27Reply()};
        case kInquiry29: return {.reply = Inquiry29Reply()};
        case kStatusInquiry: return {.reply = StatusReply()};
        case kCommand40: {
            // 0x40 needs nothing before it and may be sent again; only its first acknowledge
            // carries the slow40 delay.
            BootAction action = Acknowledge(kCommand40, entered40_);
            if (slow40Pending_) {
                slow40Pending_ = false;
                action.delay = std::chrono::duration<double>(options_.slow40Seconds);
                char text[48];
                std::snprintf(text, sizeof text, "slow40 %gs", options_.slow40Seconds);
                NoteFault(text);
            }
            return action;
        }
        case kCommand4D: {
            if (!entered40_) return Refuse(kErrorCommand);
            // 0x4D changes no state, since its flag is local.
            bool done4D = false;
            return Acknowledge(kCommand4D, done4D);
        }
        case kCommand43:
            if (!entered40_) return Refuse(kErrorCommand);
            // selected43_ is what lets Block accept data.
            return Acknowledge(kCommand43, selected43_);
        case kProgramBlock:
            unit_ = {byte};
            unitSize_ = 0;
            unitDeadline_ = now + kUnitTimeout;
            return {};
        case kSumInquiry: {
            // The sum is taken before EndSession. Asking for it finishes the attempt as a success,
            // whether or not the end block came.
            BootAction action{.reply = SumReply(FlashSum(flash_))};
            EndSession(true);
            return action;
        }
        default: return Refuse(kErrorCommand);
    }
}

BootAction BootProgram::Unit(Clock::time_point now) { return unit_.front() == kProgramBlock ? Block(now) : Frame(); }

BootAction BootProgram::Frame()
{
    // Moving unit_ out and clearing it leaves no unit behind, so Deadline stops reporting one.
    const std::vector<std::uint8_t> bytes = std::move(unit_);
    unit_.clear();
    // The sum is checked before the content, so a frame with a bad sum gets 0x11 whatever its
    // command.
    if (!SumsToZero(bytes)) return Refuse(kErrorSum);

    const std::uint8_t command = bytes.front();
    auto matches = [&bytes](const auto& expected) {
        return std::equal(bytes.begin(), bytes.end(), expected.begin(), expected.end());
    };
    bool accepted = false;
    // Frames must come in the order 0x10, 0x11, 0x3F. A correct frame out of order gets the
    // command error; a wrong frame gets its own error code. Each refusal fails the attempt.
    switch (command) {
        case kSelect10:
            if (!matches(kFrame10)) return Refuse(kErrorDevice);
            return Acknowledge(command, selected10_);
        case kSelect11:
            if (!matches(kFrame11)) return Refuse(kErrorClockMode);
            if (!selected10_) return Refuse(kErrorCommand);
            return Acknowledge(command, selected11_);
        default: {
            // Only 0x3F reaches this branch, because IsFrameCommand lets no other frame command
            // start a unit.
            if (!matches(kFrame3F)) return Refuse(kErrorBitRate);
            if (!selected11_) return Refuse(kErrorCommand);
            BootAction action = Acknowledge(command, accepted);
            // With ack-error code 0 the new rate still follows; with any other code accepted stays
            // false and the attempt stays failed.
            if (accepted) phase_ = Phase::AwaitingNewRate;
            return action;
        }
    }
}

BootAction BootProgram::Block(Clock::time_point now)
{
    const std::vector<std::uint8_t> bytes = std::move(unit_);
    unit_.clear();
    // The address is the four bytes after 0x50, most significant first.
    const std::uint32_t address = (std::uint32_t{bytes[1]} << 24) | (std::uint32_t{bytes[2]} << 16) |
                                  (std::uint32_t{bytes[3]} << 8) | std::uint32_t{bytes[4]};
    // A block with a bad sum, one before 0x43, or one after the end block gets a NAK and fails the
    // attempt.
    if (!SumsToZero(bytes) || !selected43_ || report_.endBlockSeen) return Nak();

    if (address == kEndBlockAddress) {
        report_.endBlockSeen = true;
        // Seconds from the sync that opened this attempt to the end block.
        report_.transferSeconds = std::chrono::duration<double>(now - sessionStart_).count();
        return {.reply = {kAck}};
    }
    // Blocks come in order from address 0, each exactly once.
    const int number = nextBlock_;
    // Example: block number 2 must carry address 256. The last block that fits is number 4095 at
    // 0x7FF80, since 0x7FF80 + 128 = 0x80000.
    if (address != static_cast<std::uint32_t>(number) * kBlockDataSize || address + kBlockDataSize > kFlashSize) {
        return Nak();
    }
    // The nak-block fault refuses this block number once, before any of its data is written.
    if (Fire(nakBlock_, number)) {
        NoteFault("nak-block " + std::to_string(number));
        return Nak();
    }
    // Copies the 128 data bytes that lie between the address and the sum byte.
    std::copy(bytes.begin() + 5, bytes.begin() + 5 + kBlockDataSize, flash_.begin() + address);
    ++nextBlock_;
    ++report_.blocks;

    BootAction action{.reply = {kAck}};
    // Under the unplug fault the block is still written and acknowledged; the attempt then fails,
    // and the cable goes after the ACK.
    if (Fire(unplugAfterBlock_, number)) {
        NoteFault("unplug-after-block " + std::to_string(number));
        action.unplug = true;
        EndSession(false);
    }
    return action;
}

BootAction BootProgram::Acknowledge(std::uint8_t command, bool& flag)
{
    // The ack-error fault replies 0x90 plus its code in place of ACK, once. The code comes from
    // options_, which keeps it after ackErrorCommand_ is cleared.
    if (ackErrorCommand_ && *ackErrorCommand_ == command) {
        ackErrorCommand_.reset();
        const std::uint8_t code = options_.ackError->second;
        NoteFault("ack-error " + Hex(command) + ":" + Hex(code));
        // Under the writer's acknowledge rule an error code of 0 lets it go
        // on, so the command counts as done; any other code ends the attempt.
        if (code != 0) {
            EndSession(false);
        } else {
            flag = true;
        }
        return {.reply = {kErrorReply, code}};
    }
    flag = true;
    return {.reply = {kAck}};
}

BootAction BootProgram::Refuse(std::uint8_t code)
{
    // Every refusal ends the attempt as failed; only a new sync starts another.
    EndSession(false);
    return {.reply = {kErrorReply, code}};
}

BootAction BootProgram::Nak()
{
    EndSession(false);
    return {.reply = {kNak}};
}

bool BootProgram::Fire(std::optional<int>& once, int value)
{
    // True once, for the value named; after that the option is gone.
    if (!once || *once != value) return false;
    once.reset();
    return true;
}

void BootProgram::StartSession(Clock::time_point now)
{
    // Resets what one attempt builds: the phase, the selections, the next block, the flash and the
    // transfer figures. Totals across attempts, such as sessionsServed, commands and garbledBytes,
    // carry on.
    phase_ = Phase::Syncing;
    syncedRate_.reset();
    selected10_ = selected11_ = entered40_ = selected43_ = false;
    nextBlock_ = 0;
    std::fill(flash_.begin(), flash_.end(), 0xFF);
    report_.blocks = 0;
    report_.endBlockSeen = false;
    report_.transferSeconds = 0;
    sessionStart_ = now;
    unit_.clear();
}

void BootProgram::EndSession(bool finished)
{
    // Both outcomes count towards sessionsServed, so failed attempts also bring Done nearer.
    phase_ = finished ? Phase::Finished : Phase::Failed;
    ++report_.sessionsServed;
    unit_.clear();
}

bool BootProgram::SessionOpen() const
{
    return phase_ == Phase::Syncing || phase_ == Phase::Selecting || phase_ == Phase::AwaitingNewRate ||
           phase_ == Phase::Commands;
}

bool BootProgram::Heard(const LineSettings& line, int listeningRate)
{
    // A byte at another rate or framing is garbled to the boot program: it is counted here, and
    // the callers drop it.
    if (line.bitsPerSecond == listeningRate && line.eightNoParity) return true;
    ++report_.garbledBytes;
    return false;
}

bool BootProgram::RateAccepted(int bitsPerSecond) const
{
    return std::find(options_.syncRates.begin(), options_.syncRates.end(), bitsPerSecond) != options_.syncRates.end();
}

}  // namespace ktrb::sim
