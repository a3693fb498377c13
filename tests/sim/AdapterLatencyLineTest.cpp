// The simulated USB adapter's latency timer: when the radio's bytes reach
// the writer. Exact times on a clock of the test's own.

#include "sim/AdapterLatencyLine.h"

#include <gtest/gtest.h>

#include <numeric>
#include <optional>
#include <vector>

namespace ktrb::sim {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// The timers and the fixture all take this moment as the adapter's start, so every due time in
// these tests is kStart plus a multiple of the 16 ms period counted from here.
const Clock::time_point kStart = Clock::time_point{} + 1h;  // the adapter's first moment

Clock::time_point At(std::chrono::microseconds since) { return kStart + since; }

// Numbers the bytes 1, 2, 3 and so on, so a lost, doubled or reordered byte shows in a comparison;
// because the counter is uint8_t, values past 255 wrap.
Bytes Count(std::size_t n)
{
    Bytes bytes(n);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
    return bytes;
}

// One byte held at a moment: when it is handed over, on the 16 ms grid.
struct HoldCase {
    const char* label;
    std::chrono::microseconds arrives;
    // The expected hand-over is the first 16 ms tick at or after the arrival, except at the start
    // itself: 35.2 ms goes out at 48 ms, 32.001 ms also at 48 ms.
    std::chrono::microseconds handedOver;
};
// Gives gtest the label to print, instead of a dump of the struct's bytes, when a case fails.
void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.label; }

class LatencyTimerHold : public ::testing::TestWithParam<HoldCase> {};

TEST_P(LatencyTimerHold, HandsAByteOverAtTheNextTick)
{
    LatencyTimer timer(16ms, kStart);
    const Bytes ack{0x06};
    // A single byte is less than a full packet, so Hold hands nothing over at once and keeps it.
    EXPECT_TRUE(timer.Hold(ack.data(), ack.size(), At(GetParam().arrives)).empty());
    ASSERT_EQ(timer.Due(), At(GetParam().handedOver));
    // One microsecond before the due time must still give nothing, which pins the hand-over
    // exactly to the tick.
    EXPECT_TRUE(timer.Release(At(GetParam().handedOver) - 1us).empty()) << "handed over early";
    EXPECT_EQ(timer.Release(At(GetParam().handedOver)), ack);
    // Once the held byte is released nothing waits, so there is no due time.
    EXPECT_EQ(timer.Due(), std::nullopt);
}

// The name generator uses the label, so each instance reads as
// Moments/LatencyTimerHold.HandsAByteOverAtTheNextTick/AfterABlock and so on.
INSTANTIATE_TEST_SUITE_P(Moments, LatencyTimerHold,
                         ::testing::Values(
                             // A block's acknowledge 35.2 ms after a hand-over waits 12.8 ms.
                             HoldCase{"AfterABlock", 35200us, 48000us},
                             HoldCase{"AtTheStart", 0us, 16000us},  // the hand-over at the start has passed
                             HoldCase{"OnATick", 32000us, 32000us}, HoldCase{"JustAfterATick", 32001us, 48000us}),
                         [](const auto& param) { return std::string(param.param.label); });

TEST(LatencyTimer, KeepsItsGridAcrossHandOvers)
{
    LatencyTimer timer(16ms, kStart);
    const Bytes one{0x06};
    timer.Hold(one.data(), 1, At(5ms));
    ASSERT_EQ(timer.Release(At(20ms)), one);  // due at 16 ms, released late
    // The byte at 21 ms is due at 32 ms, a tick of the original grid, not 16 ms after the late
    // release at 20 ms, which would be 36 ms.
    timer.Hold(one.data(), 1, At(21ms));
    EXPECT_EQ(timer.Due(), At(32ms)) << "the grid stays at multiples of 16 ms";
    timer.Hold(one.data(), 1, At(30ms));
    EXPECT_EQ(timer.Due(), At(32ms)) << "a later byte joins the one waiting";
    EXPECT_EQ(timer.Release(At(32ms)).size(), 2u);
}

TEST(LatencyTimer, HandsAFullPacketOverAtOnceAndCountsFromThere)
{
    LatencyTimer timer(16ms, kStart);
    const Bytes bytes = Count(LatencyTimer::kPacketBytes + 8);
    // Of the kPacketBytes + 8 bytes, Hold returns the first full packet at once; only the
    // remaining 8 are kept.
    const Bytes first = timer.Hold(bytes.data(), bytes.size(), At(3ms));
    EXPECT_EQ(first, Bytes(bytes.begin(), bytes.begin() + LatencyTimer::kPacketBytes));
    EXPECT_EQ(timer.Waiting(), 8u);
    // 3 ms plus 16 ms gives 19 ms: after a full packet, counting starts again from that hand-over,
    // off the old grid.
    EXPECT_EQ(timer.Due(), At(19ms)) << "16 ms after the packet's hand-over";
    EXPECT_EQ(timer.Release(At(19ms)), Bytes(bytes.begin() + LatencyTimer::kPacketBytes, bytes.end()));
}

TEST(LatencyTimer, ARestartDropsWhatWaitsAndStartsANewGrid)
{
    LatencyTimer timer(16ms, kStart);
    const Bytes one{0x06};
    timer.Hold(one.data(), 1, At(5ms));
    // The restart discards the byte held since 5 ms and starts the grid at 7 ms, so a byte at 8 ms
    // is due at 7 + 16 = 23 ms.
    timer.Restart(At(7ms));
    EXPECT_EQ(timer.Waiting(), 0u);
    timer.Hold(one.data(), 1, At(8ms));
    EXPECT_EQ(timer.Due(), At(23ms));
}

// The radio's end of a line, on the test's clock: a wait jumps to the
// writer's next byte or to its own end; what the radio writes is noted
// with the moment it reached the writer.
class ScriptedLine : public RadioLine {
public:
    // Holds a reference to the fixture's clock, so every wait here moves the same now_ that the
    // latency line reads.
    explicit ScriptedLine(Clock::time_point& now) : now_(now) {}

    std::optional<Clock::time_point> writerSendsAt;  // the writer's next byte, if any
    std::vector<std::pair<Clock::time_point, Bytes>> delivered;
    int stopWaits = 0;

    Event WaitForInput(std::chrono::milliseconds timeout) override
    {
        // If the writer's byte comes within the timeout, the clock jumps to it; std::max keeps the
        // clock from going back when that byte was already due. Otherwise the whole timeout passes
        // quietly.
        if (writerSendsAt && *writerSendsAt <= now_ + timeout) {
            now_ = std::max(now_, *writerSendsAt);
            writerSendsAt.reset();
            return Event::Input;
        }
        now_ += timeout;
        return Event::Quiet;
    }
    long Read(std::uint8_t*, std::size_t) override { return 0; }
    LineSettings Line() const override { return {}; }
    long WriteSome(const std::uint8_t* bytes, std::size_t count) override
    {
        // Each write is stamped with the clock at the moment of the call, which is how the tests
        // see when the adapter passed bytes on.
        delivered.emplace_back(now_, Bytes(bytes, bytes + count));
        return static_cast<long>(count);
    }
    bool WaitForRoom(std::chrono::milliseconds) override { return true; }
    int PendingForWriter() const override { return 0; }
    void WaitForStop(std::chrono::milliseconds timeout) override
    {
        ++stopWaits;
        now_ += timeout;
    }
    void Wake() override {}
    bool Unplug(bool again, std::string&) override { return again; }

private:
    Clock::time_point& now_;
};

class AdapterLatencyLineTest : public ::testing::Test {
protected:
    AdapterLatencyLineTest()
    {
        auto inner = std::make_unique<ScriptedLine>(now_);
        // The raw pointer is taken before ownership moves into line_, and stays valid as long as
        // line_ holds the inner line.
        inner_ = inner.get();
        // The clock lambda returns the fixture's now_, so the adapter and the scripted line share
        // one clock.
        line_ = std::make_unique<AdapterLatencyLine>(std::move(inner), 16ms, [this] { return now_; });
    }

    void RadioWrites(std::chrono::milliseconds at, const Bytes& bytes)
    {
        now_ = kStart + at;
        // The full count must be accepted at once, even though the bytes are only held.
        ASSERT_EQ(line_->WriteSome(bytes.data(), bytes.size()), static_cast<long>(bytes.size()));
    }

    Clock::time_point now_ = kStart;
    ScriptedLine* inner_ = nullptr;
    std::unique_ptr<AdapterLatencyLine> line_;
};

TEST_F(AdapterLatencyLineTest, TheRadiosWaitForTheWriterHandsTheReplyOverOnTime)
{
    RadioWrites(35ms, {0x06});
    EXPECT_TRUE(inner_->delivered.empty());
    EXPECT_EQ(line_->PendingForWriter(), 1) << "held in the adapter, not yet read";

    inner_->writerSendsAt = kStart + 90ms;
    // The 1000 ms wait passes the 48 ms tick, where the adapter hands over the held reply, and
    // then goes on to the writer's byte at 90 ms.
    EXPECT_EQ(line_->WaitForInput(1000ms), RadioLine::Event::Input);
    EXPECT_EQ(now_, kStart + 90ms) << "the wait ends with the writer's byte, not before";
    ASSERT_EQ(inner_->delivered.size(), 1u);
    EXPECT_EQ(inner_->delivered[0].first, kStart + 48ms);
    EXPECT_EQ(inner_->delivered[0].second, Bytes{0x06});
    EXPECT_EQ(line_->PendingForWriter(), 0);
}

TEST_F(AdapterLatencyLineTest, AWaitThatEndsBeforeTheTickLeavesTheReplyHeld)
{
    RadioWrites(35ms, {0x06});
    EXPECT_EQ(line_->WaitForInput(10ms), RadioLine::Event::Quiet);
    EXPECT_EQ(now_, kStart + 45ms);
    EXPECT_TRUE(inner_->delivered.empty());
    // The first wait ended at 45 ms, before the tick. This one runs to 55 ms, but the delivery is
    // stamped 48 ms.
    EXPECT_EQ(line_->WaitForInput(10ms), RadioLine::Event::Quiet);
    ASSERT_EQ(inner_->delivered.size(), 1u);
    EXPECT_EQ(inner_->delivered[0].first, kStart + 48ms);
}

TEST_F(AdapterLatencyLineTest, APauseHandsOverToo)
{
    RadioWrites(2ms, {0x06, 0x06});
    // Waiting 30 ms from 2 ms ends at 32 ms. Both bytes go out as one write at the 16 ms tick.
    line_->WaitForStop(30ms);
    EXPECT_EQ(now_, kStart + 32ms);
    ASSERT_EQ(inner_->delivered.size(), 1u);
    EXPECT_EQ(inner_->delivered[0].first, kStart + 16ms);
}

TEST_F(AdapterLatencyLineTest, AFullPacketPassesAtOnce)
{
    RadioWrites(3ms, Count(LatencyTimer::kPacketBytes));
    ASSERT_EQ(inner_->delivered.size(), 1u);
    // A full packet passes at 3 ms, the moment it was written, without waiting for the 16 ms tick.
    EXPECT_EQ(inner_->delivered[0].first, kStart + 3ms);
}

TEST_F(AdapterLatencyLineTest, APulledCableTakesTheHeldBytesWithIt)
{
    RadioWrites(3ms, {0x06});
    std::string error;
    EXPECT_TRUE(line_->Unplug(true, error));
    EXPECT_EQ(line_->PendingForWriter(), 0);
    line_->WaitForStop(50ms);
    EXPECT_TRUE(inner_->delivered.empty());
}

TEST(WithAdapterLatency, LeavesTheLineAloneWithoutALatency)
{
    Clock::time_point now = kStart;
    auto inner = std::make_unique<ScriptedLine>(now);
    RadioLine* plain = inner.get();
    // With a latency of 0, WithAdapterLatency returns the inner line itself rather than a wrapper.
    EXPECT_EQ(WithAdapterLatency(std::move(inner), 0).get(), plain);
}

}  // namespace
}  // namespace ktrb::sim
