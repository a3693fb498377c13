#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "sim/Radio.h"

namespace ktrb::sim {

// The latency timer of a USB serial adapter (FTDI's): the bytes the radio
// sends wait in the adapter until a hand-over to the computer is due. One is
// due `latency` after the last, whether bytes wait or not (with none, the
// adapter hands over its two status bytes alone), and one happens at once
// when a USB packet's worth of bytes is waiting. So a single acknowledge
// waits up to the whole latency. No I/O: times come from the caller.
class LatencyTimer {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::size_t kPacketBytes = 62;  // data bytes of a 64-byte USB packet after its two status bytes

    // A timer whose first hand-over falls `latency` after start.
    LatencyTimer(std::chrono::milliseconds latency, Clock::time_point start);

    // Bytes from the radio at `now`. Returns those handed over at once: every
    // full packet's worth; the rest waits.
    std::vector<std::uint8_t> Hold(const std::uint8_t* bytes, std::size_t count, Clock::time_point now);
    // When the waiting bytes are handed over; nothing while none wait.
    std::optional<Clock::time_point> Due() const;
    // The waiting bytes once their hand-over is due at `now` (all of them), else none.
    std::vector<std::uint8_t> Release(Clock::time_point now);
    // Forgets the waiting bytes and starts afresh at `now` (a new adapter).
    void Restart(Clock::time_point now);

    std::size_t Waiting() const { return waiting_.size(); }

private:
    // The first hand-over at or after `now`, on the timer's grid.
    Clock::time_point NextHandOver(Clock::time_point now) const;

    Clock::duration latency_;
    Clock::time_point lastHandOver_;  // the grid's origin: hand-overs fall every latency_ after it
    Clock::time_point heldSince_;     // when the first of the waiting bytes came
    std::deque<std::uint8_t> waiting_;
};

// The radio's end of the line seen through an adapter with a latency timer:
// what the radio writes waits in a LatencyTimer, and the waits of the radio's
// thread hand it over when due. (The radio's thread is in one of these waits
// whenever it is not busy with a byte.)
class AdapterLatencyLine : public RadioLine {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    AdapterLatencyLine(std::unique_ptr<RadioLine> line, std::chrono::milliseconds latency, Now now = Clock::now);

    Event WaitForInput(std::chrono::milliseconds timeout) override;
    long Read(std::uint8_t* buffer, std::size_t size) override { return line_->Read(buffer, size); }
    LineSettings Line() const override { return line_->Line(); }
    long WriteSome(const std::uint8_t* bytes, std::size_t count) override;
    bool WaitForRoom(std::chrono::milliseconds timeout) override { return line_->WaitForRoom(timeout); }
    int PendingForWriter() const override;
    void WaitForStop(std::chrono::milliseconds timeout) override;
    void Wake() override { line_->Wake(); }
    bool Unplug(bool again, std::string& error) override;

private:
    // Waits up to timeout with `wait`, handing the waiting bytes over when
    // due; ends early when `wait` reports anything but the time running out.
    template <class Wait>
    Event WaitHandingOver(std::chrono::milliseconds timeout, Wait wait);
    // Hands the waiting bytes over if they are due.
    void HandOverDue();
    // Writes bytes on towards the writer; false when the line has failed.
    bool Pass(const std::vector<std::uint8_t>& bytes);

    std::unique_ptr<RadioLine> line_;
    Now now_;
    LatencyTimer timer_;
};

// The line as the options want it: through an adapter's latency timer when
// they give one, else as it is.
std::unique_ptr<RadioLine> WithAdapterLatency(std::unique_ptr<RadioLine> line, int latencyMs);

}  // namespace ktrb::sim
