#include "sim/CableRadio.h"

#include <algorithm>
#include <string>

namespace ktrb::sim {

namespace {

constexpr std::chrono::milliseconds kSettle{20};        // after the last acknowledge, before the cable goes
constexpr std::chrono::milliseconds kUnplugDrain{500};  // longest wait for the writer to read that acknowledge

}  // namespace

CableRadio::CableRadio(SimOptions options, MemoryCable cable)
    : options_(std::move(options)), cable_(std::move(cable)), program_(options_)
{
    // A new radio comes with a cable of its own: nothing of an earlier one's is on it.
    cable_.Pull(true);
}

CableRadio::~CableRadio() { cable_.Detach(*this); }

void CableRadio::Start()
{
    if (options_.noise > 0) {
        const std::vector<std::uint8_t> noise = NoiseBytes(options_.noise);
        cable_.Write(noise);
        program_.NoteFault("noise " + std::to_string(noise.size()));
    }
    if (options_.adapterLatencyMs > 0) {
        adapter_.emplace(std::chrono::milliseconds(options_.adapterLatencyMs), cable_.Time().Now());
    }
    serving_ = true;
    cable_.Attach(*this);
}

void CableRadio::RequestStop()
{
    serving_ = false;
    schedule_.clear();
}

bool CableRadio::WaitDone(std::chrono::milliseconds) { return !serving_ || program_.Done(); }

std::vector<std::uint8_t> CableRadio::Flash() const { return program_.Flash(); }

SimReport CableRadio::Report() const { return program_.Report(); }

// As a UART hears the codes: one and a half stop bits count as two.
LineSettings CableRadio::HeardLine() const
{
    const MemoryCable::Line line = cable_.WriterLine();
    LineSettings settings;
    settings.bitsPerSecond = static_cast<int>(line.baudRate);
    settings.stopBits = (line.stopBits & 0xFF) == 0 ? 1 : 2;
    settings.eightNoParity = line.byteSize == 8 && (line.parity & 0xFF) == 0;
    return settings;
}

// Every byte is heard when it has crossed the line: at once, or with
// line-rate emulation one byte time after the line was free.
void CableRadio::Sent()
{
    const std::vector<std::uint8_t> bytes = cable_.Read();
    if (!serving_ || bytes.empty()) return;
    const TimePoint arrival = cable_.Time().Now();
    const LineSettings line = HeardLine();
    program_.NoteLine(line);
    for (const std::uint8_t byte : bytes) {
        TimePoint heardAt = arrival;
        if (options_.lineRate) {
            lineFreeAt_ = std::max(arrival, lineFreeAt_.value_or(arrival)) + line.ByteTime();
            heardAt = *lineFreeAt_;
        }
        const BootAction action = program_.Receive(byte, line, heardAt);
        Perform(action, line, heardAt);
        if (action.unplug) break;  // the rest goes down a cable that is about to go
    }
}

// Schedules the boot program's decision about a byte heard at heardAt: the
// reply leaves once the radio's pause is over and the previous reply has
// gone, a byte at a time with line-rate emulation; the pull follows it.
void CableRadio::Perform(const BootAction& action, const LineSettings& line, TimePoint heardAt)
{
    if (action.reply.empty() && !action.unplug) return;
    TimePoint at = heardAt + std::chrono::round<Clock::Duration>(action.delay);
    if (replyFreeAt_ && *replyFreeAt_ > at) at = *replyFreeAt_;
    const Clock::Duration byteTime = options_.lineRate ? line.ByteTime() : Clock::Duration::zero();
    for (const std::uint8_t byte : action.reply) {
        at += byteTime;
        schedule_.push_back({at, byte});
    }
    replyFreeAt_ = at;
    if (action.unplug) schedule_.push_back({at + kSettle, std::nullopt});
}

void CableRadio::CatchUp(TimePoint now)
{
    if (!serving_) return;
    if (const std::optional<TimePoint> deadline = program_.Deadline(); deadline && *deadline <= now) {
        Perform(program_.Expire(*deadline), HeardLine(), *deadline);
    }
    while (!schedule_.empty() && schedule_.front().at <= now) {
        const Due due = schedule_.front();
        if (!due.byte) {
            Unplug(due.at, now);
            return;
        }
        schedule_.pop_front();
        Hand(adapter_ ? adapter_->Hold(&*due.byte, 1, due.at) : std::vector<std::uint8_t>{*due.byte});
    }
    if (adapter_ && adapter_->Due() && *adapter_->Due() <= now) Hand(adapter_->Release(now));
}

void CableRadio::Hand(const std::vector<std::uint8_t>& bytes)
{
    if (!bytes.empty()) cable_.Write(bytes);
}

// The writer gets the acknowledge first, then finds its port dead: the pull
// waits until the writer has read what waits for it, at most kUnplugDrain.
void CableRadio::Unplug(TimePoint pullAt, TimePoint now)
{
    if (ForWriter() > 0 && now < pullAt + kUnplugDrain) return;
    schedule_.clear();
    if (adapter_) adapter_->Restart(now);
    lineFreeAt_.reset();
    replyFreeAt_.reset();
    cable_.Pull(!program_.Done());
}

std::optional<CableRadio::TimePoint> CableRadio::NextDue() const
{
    if (!serving_) return std::nullopt;
    std::optional<TimePoint> next = program_.Deadline();
    if (!schedule_.empty()) {
        const Due& due = schedule_.front();
        // A pull waiting for the writer to read comes at the latest when the wait is over.
        const TimePoint at = !due.byte && ForWriter() > 0 ? due.at + kUnplugDrain : due.at;
        if (!next || at < *next) next = at;
    }
    if (const std::optional<TimePoint> handOver = adapter_ ? adapter_->Due() : std::nullopt) {
        if (!next || *handOver < *next) next = handOver;
    }
    return next;
}

std::size_t CableRadio::ForWriter() const { return cable_.PendingForWriter() + (adapter_ ? adapter_->Waiting() : 0); }

}  // namespace ktrb::sim
