/*
 * Simulates the delay a USB serial adapter's latency timer puts between the radio's writes and the
 * computer. LatencyTimer holds the bytes back and works out, on a grid of latency periods, when
 * they may go. AdapterLatencyLine wraps another RadioLine: every write goes through the timer, and
 * released bytes are passed on to the wrapped line. Bytes are handed over only inside the
 * wrapper's writes and waits, so they stay held while the radio does neither. All times come from
 * the now_ function given at construction.
 */
#include "sim/AdapterLatencyLine.h"

#include <algorithm>
#include <thread>

namespace ktrb::sim {

namespace {

// Pass gives up and reports the line as failed when the writer's side stays full this long.
constexpr std::chrono::milliseconds kRoomWait{1000};  // longest wait for room towards the writer at a hand-over

}  // namespace

LatencyTimer::LatencyTimer(std::chrono::milliseconds latency, Clock::time_point start)
    : latency_(std::max(latency, std::chrono::milliseconds(1))), lastHandOver_(start)
{
}

LatencyTimer::Clock::time_point LatencyTimer::NextHandOver(Clock::time_point now) const
{
    const auto since = now - lastHandOver_;
    // Counts whole periods since the grid's origin, rounded up and at least one. With latency 16
    // ms and origin 0, now 20 ms gives 2 periods (32 ms), now 16 ms gives 1 (16 ms), and now 0
    // also gives 1.
    const auto periods = std::max<Clock::rep>(1, (since.count() + latency_.count() - 1) / latency_.count());
    return lastHandOver_ + latency_ * periods;
}

std::vector<std::uint8_t> LatencyTimer::Hold(const std::uint8_t* bytes, std::size_t count, Clock::time_point now)
{
    // The first byte after an empty spell starts the count that Due measures from.
    if (waiting_.empty()) {
        heldSince_ = now;
    }
    waiting_.insert(waiting_.end(), bytes, bytes + count);
    std::vector<std::uint8_t> handedOver;
    // A full packet goes at once, and the timer counts from that hand-over.
    while (waiting_.size() >= kPacketBytes) {
        handedOver.insert(handedOver.end(), waiting_.begin(), waiting_.begin() + kPacketBytes);
        waiting_.erase(waiting_.begin(), waiting_.begin() + kPacketBytes);
        lastHandOver_ = now;
        heldSince_ = now;
    }
    return handedOver;
}

std::optional<LatencyTimer::Clock::time_point> LatencyTimer::Due() const
{
    if (waiting_.empty()) {
        return std::nullopt;
    }
    return NextHandOver(heldSince_);
}

std::vector<std::uint8_t> LatencyTimer::Release(Clock::time_point now)
{
    const std::optional<Clock::time_point> due = Due();
    if (!due || now < *due) {
        return {};
    }
    lastHandOver_ = *due;  // on the same grid: the adapter hands over every latency_
    // Hold never leaves a packet's worth waiting, so at most 61 bytes go here.
    std::vector<std::uint8_t> bytes(waiting_.begin(), waiting_.end());
    waiting_.clear();
    return bytes;
}

void LatencyTimer::Restart(Clock::time_point now)
{
    // heldSince_ is left as it is; the next Hold resets it because nothing waits.
    waiting_.clear();
    lastHandOver_ = now;
}

// now_ is declared before timer_, so it is already set when timer_ reads its start time from it;
// reordering the members would call now_ before it is set.
AdapterLatencyLine::AdapterLatencyLine(std::unique_ptr<RadioLine> line, std::chrono::milliseconds latency, Now now)
    : line_(std::move(line)), now_(std::move(now)), timer_(latency, now_())
{
}

bool AdapterLatencyLine::Pass(const std::vector<std::uint8_t>& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const long written = line_->WriteSome(bytes.data() + sent, bytes.size() - sent);
        if (written < 0) {
            return false;
        }
        // A write of 0 means no room: wait up to kRoomWait, then write the rest again. An empty
        // vector passes at once.
        if (written == 0 && !line_->WaitForRoom(kRoomWait)) {
            return false;
        }
        sent += static_cast<std::size_t>(written);
    }
    return true;
}

void AdapterLatencyLine::HandOverDue()
{
    // A line that fails here tells the radio at its next read or write.
    (void)Pass(timer_.Release(now_()));
}

long AdapterLatencyLine::WriteSome(const std::uint8_t* bytes, std::size_t count)
{
    // The radio is told that every byte went, held ones included; only a failing line beneath
    // gives -1.
    if (!Pass(timer_.Hold(bytes, count, now_()))) {
        return -1;
    }
    return static_cast<long>(count);
}

int AdapterLatencyLine::PendingForWriter() const
{
    // Held bytes count as pending towards the writer, as if they already sat in the line.
    return line_->PendingForWriter() + static_cast<int>(timer_.Waiting());
}

template <class Wait>
RadioLine::Event AdapterLatencyLine::WaitHandingOver(std::chrono::milliseconds timeout, Wait wait)
{
    const Clock::time_point until = now_() + timeout;
    for (;;) {
        HandOverDue();
        const Clock::time_point now = now_();
        const std::optional<Clock::time_point> due = timer_.Due();
        // Wakes at the hand-over when one falls before the timeout, else at the timeout.
        const Clock::time_point wakeAt = due ? std::min(*due, until) : until;
        // The line's waits count whole milliseconds: a rest below one is slept.
        const auto wholeMs = std::chrono::floor<std::chrono::milliseconds>(std::max(wakeAt - now, Clock::duration{}));
        // Example: a hand-over 0.4 ms away gives a zero wait here; the sleep below then reaches
        // it, and the next pass hands the bytes over.
        const Event event = wait(wholeMs);
        if (event != Event::Quiet) {
            // Bytes that fell due during the wait go out before the caller sees the event.
            HandOverDue();
            return event;
        }
        // Only a rest under 1 ms is slept here; a longer rest means the line's wait returned early
        // with nothing, and the loop waits again.
        if (now_() < wakeAt && wakeAt - now_() < std::chrono::milliseconds(1)) {
            std::this_thread::sleep_until(wakeAt);
        }
        if (now_() >= until) {
            HandOverDue();
            return Event::Quiet;
        }
    }
}

RadioLine::Event AdapterLatencyLine::WaitForInput(std::chrono::milliseconds timeout)
{
    return WaitHandingOver(timeout, [this](std::chrono::milliseconds wait) { return line_->WaitForInput(wait); });
}

void AdapterLatencyLine::WaitForStop(std::chrono::milliseconds timeout)
{
    WaitHandingOver(timeout, [this](std::chrono::milliseconds wait) {
        const Clock::time_point start = now_();
        line_->WaitForStop(wait);
        // Back before its time: Wake was called, and the radio is stopping.
        return now_() - start < wait ? Event::Stop : Event::Quiet;
    });
}

bool AdapterLatencyLine::Unplug(bool again, std::string& error)
{
    timer_.Restart(now_());  // what waited in the adapter goes with it
    return line_->Unplug(again, error);
}

std::unique_ptr<RadioLine> WithAdapterLatency(std::unique_ptr<RadioLine> line, int latencyMs)
{
    // A zero or negative latency means no adapter, and the line is returned unwrapped.
    if (latencyMs <= 0) {
        return line;
    }
    return std::make_unique<AdapterLatencyLine>(std::move(line), std::chrono::milliseconds(latencyMs));
}

}  // namespace ktrb::sim
