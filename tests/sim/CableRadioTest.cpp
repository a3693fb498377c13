// The simulated radio on a cable in memory, driven through the cable's
// ports as a writer would: the same boot program as behind a pty, on every
// system, without a thread of its own. In virtual time its replies come at
// the times it schedules them, to the nanosecond; on the machine's clock it
// answers in real time.

#include "sim/CableRadio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "sim/ProtocolBytes.h"

namespace ktrb::sim {
namespace {

using namespace std::chrono_literals;
using testing::Bytes;

constexpr int kOneStopBit = 0;           // the driver's stop-bits code
constexpr auto kByteAt9600 = 1041666ns;  // ten bits at 9600 bit/s, to the nanosecond

class CableRadioTest : public ::testing::Test {
protected:
    void StartRadio(SimOptions options = {})
    {
        radio_ = std::make_unique<CableRadio>(std::move(options), cable_);
        radio_->Start();
    }

    // Opens the writer's port at the rate, as a writer's open does.
    void Open(std::int32_t rate)
    {
        port_ = cable_.MakePort();
        port_->SetBaudRate(rate);
        port_->SetStopBits(kOneStopBit);
        ASSERT_EQ(port_->Open("COM33"), 0) << port_->LastError << ": " << port_->SystemError;
    }

    // Sends the bytes and reads up to count bytes of the answer; fewer when
    // the radio stays silent that long or the cable goes.
    Bytes Exchange(const Bytes& command, std::size_t count, std::chrono::milliseconds limit = 5s)
    {
        if (port_->Send(command.data(), static_cast<std::uint32_t>(command.size())) != 0) return {};
        return Read(count, limit);
    }
    Bytes Read(std::size_t count, std::chrono::milliseconds limit = 5s)
    {
        Bytes reply;
        const Clock::TimePoint giveUp = cable_.Time().Now() + limit;
        while (reply.size() < count && cable_.Time().Now() < giveUp) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(giveUp - cable_.Time().Now());
            if (!port_->WaitForInput(static_cast<int>(left.count()))) continue;
            std::uint8_t buffer[64];
            std::uint32_t got = 0;
            if (port_->Receive(static_cast<std::uint32_t>(count - reply.size()), buffer, got) != 0) break;
            reply.insert(reply.end(), buffer, buffer + got);
        }
        return reply;
    }

    // The boot program's steps up to the 0x40 at 38400 bit/s.
    void ReadyFor40()
    {
        ASSERT_NO_FATAL_FAILURE(Open(9600));
        ASSERT_EQ(Exchange({0x00}, 1), Bytes{0x00});
        ASSERT_EQ(Exchange({0x55}, 1), Bytes{0xE6});
        ASSERT_EQ(Exchange(testing::kFrame10, 1), Bytes{0x06});
        ASSERT_EQ(Exchange(testing::kFrame11, 1), Bytes{0x06});
        ASSERT_EQ(Exchange(testing::kFrame3F, 1), Bytes{0x06});
        ASSERT_NO_FATAL_FAILURE(Open(38400));
        ASSERT_EQ(Exchange({0x06}, 1), Bytes{0x06});
    }

    void ReadyToProgram()
    {
        ASSERT_NO_FATAL_FAILURE(ReadyFor40());
        ASSERT_EQ(Exchange({0x40}, 1), Bytes{0x06});
        ASSERT_EQ(Exchange({0x4D}, 1), Bytes{0x06});
        ASSERT_EQ(Exchange({0x43}, 1), Bytes{0x06});
    }

    Clock::Duration Elapsed() const { return clock_.Elapsed(); }

    VirtualClock clock_;
    MemoryCable cable_{clock_};
    std::unique_ptr<Port> port_;
    std::unique_ptr<CableRadio> radio_;
};

TEST_F(CableRadioTest, ProgramsTheFlashAndHearsTheWritersLine)
{
    StartRadio();
    ASSERT_NO_FATAL_FAILURE(ReadyToProgram());
    const Bytes data(128, 0x5A);
    ASSERT_EQ(Exchange(testing::ProgramBlock(0, data), 1), Bytes{0x06});
    ASSERT_EQ(Exchange(testing::kEndBlock, 1), Bytes{0x06});
    const Bytes sum = Exchange({0x4B}, 7);
    ASSERT_EQ(sum.size(), 7u);
    EXPECT_TRUE(radio_->WaitDone(0ms)) << "one attempt served";
    EXPECT_EQ(Elapsed(), 0s) << "a radio without line-rate emulation answers at once";

    Bytes expected(kFlashSize, 0xFF);
    std::copy(data.begin(), data.end(), expected.begin());
    EXPECT_EQ(radio_->Flash(), expected);
    const SimReport report = radio_->Report();
    EXPECT_EQ(report.blocks, 1);
    EXPECT_EQ(report.ratesSeen, (std::vector<int>{9600, 38400}));
    EXPECT_EQ(report.stopBitsSeen, (std::vector<int>{1, 1}));
    EXPECT_EQ(report.garbledBytes, 0);
    const std::uint32_t chipSum =
        (std::uint32_t{sum[2]} << 24) | (std::uint32_t{sum[3]} << 16) | (std::uint32_t{sum[4]} << 8) | sum[5];
    EXPECT_EQ(chipSum, report.sum);
}

TEST_F(CableRadioTest, AnswersOnlyAtTheRatesItListensAt)
{
    SimOptions options;
    options.syncRates = {4800};
    StartRadio(options);
    ASSERT_NO_FATAL_FAILURE(Open(9600));
    EXPECT_TRUE(Exchange({0x00}, 1, 150ms).empty());
    EXPECT_EQ(Elapsed(), 150ms);
    ASSERT_NO_FATAL_FAILURE(Open(4800));
    EXPECT_EQ(Exchange({0x00}, 1), Bytes{0x00});
}

// With line-rate emulation a byte is heard when it has crossed the line, and
// each byte of the reply takes its own time back: the fourth byte of the
// answer to 0x27 arrives five byte times after 0x27 went out.
TEST_F(CableRadioTest, WithLineRateEachByteTakesItsTimeOnTheLine)
{
    SimOptions options;
    options.lineRate = true;
    StartRadio(options);
    ASSERT_NO_FATAL_FAILURE(Open(9600));
    ASSERT_EQ(Exchange({0x00}, 1), Bytes{0x00});
    EXPECT_EQ(Elapsed(), 2 * kByteAt9600);
    ASSERT_EQ(Exchange({0x55}, 1), Bytes{0xE6});
    const Clock::TimePoint sent = clock_.Now();
    ASSERT_EQ(Exchange({0x27}, 4).size(), 4u);
    EXPECT_EQ(clock_.Now() - sent, 5 * kByteAt9600);
    EXPECT_EQ(Read(1).size(), 1u);
    EXPECT_EQ(clock_.Now() - sent, 6 * kByteAt9600);
}

// 0x40 is answered SECONDS after it was heard, to the nanosecond.
TEST_F(CableRadioTest, Slow40AnswersAfterItsSeconds)
{
    SimOptions options;
    options.slow40Seconds = 12.5;
    StartRadio(options);
    ASSERT_NO_FATAL_FAILURE(ReadyFor40());
    const Clock::TimePoint sent = clock_.Now();
    EXPECT_TRUE(Exchange({0x40}, 1, 12s).empty());
    EXPECT_EQ(Read(1), Bytes{0x06});
    EXPECT_EQ(clock_.Now() - sent, 12500ms);
}

// Through a USB adapter with a 16 ms latency timer, each reply waits for
// the adapter's next hand-over: every 16 ms from the radio's start.
TEST_F(CableRadioTest, ThroughAnAdapterRepliesComeAtItsHandOvers)
{
    SimOptions options;
    options.adapterLatencyMs = 16;
    StartRadio(options);
    ASSERT_NO_FATAL_FAILURE(Open(9600));
    clock_.SleepFor(5ms);
    ASSERT_EQ(Exchange({0x00}, 1), Bytes{0x00});
    EXPECT_EQ(Elapsed(), 16ms);
    clock_.SleepFor(20ms);  // 36 ms: the next hand-over is at 48
    ASSERT_EQ(Exchange({0x55}, 1), Bytes{0xE6});
    EXPECT_EQ(Elapsed(), 48ms);
    ASSERT_EQ(Exchange(testing::kFrame10, 1), Bytes{0x06});  // heard at 48, handed over at 64
    EXPECT_EQ(Elapsed(), 64ms);
}

// A frame that stays incomplete is refused as a bad sum, one second after
// its first byte.
TEST_F(CableRadioTest, AFrameLeftIncompleteIsRefusedAfterASecond)
{
    StartRadio();
    ASSERT_NO_FATAL_FAILURE(Open(9600));
    ASSERT_EQ(Exchange({0x00}, 1), Bytes{0x00});
    ASSERT_EQ(Exchange({0x55}, 1), Bytes{0xE6});
    EXPECT_EQ(Exchange({0x10, 0x04, 0x35}, 2), (Bytes{0x90, 0x11}));
    EXPECT_EQ(Elapsed(), 1s);
}

// The pulled cable fails the writer's open port 20 ms after the writer read
// the acknowledge; the next opening finds it plugged in again, and the fault
// fired once.
TEST_F(CableRadioTest, UnplugFailsTheOpenPortAndTheNextOpeningWorks)
{
    SimOptions options;
    options.unplugAfterBlock = 0;
    options.sessions = 2;
    StartRadio(options);
    ASSERT_NO_FATAL_FAILURE(ReadyToProgram());
    ASSERT_EQ(Exchange(testing::ProgramBlock(0, Bytes(128, 1)), 1), Bytes{0x06}) << "acknowledged before it goes";
    const Clock::TimePoint acknowledged = clock_.Now();
    EXPECT_TRUE(port_->WaitForInput(1000)) << "the next Receive tells";
    EXPECT_EQ(clock_.Now() - acknowledged, 20ms);
    EXPECT_EQ(port_->InQueueCount(), -1);
    EXPECT_EQ(port_->LastError, "ClearCommError");

    ASSERT_NO_FATAL_FAILURE(ReadyToProgram());
    ASSERT_EQ(Exchange(testing::ProgramBlock(0, Bytes(128, 1)), 1), Bytes{0x06});
    ASSERT_EQ(Exchange(testing::ProgramBlock(1, Bytes(128, 2)), 1), Bytes{0x06}) << "unplug fired only once";
    EXPECT_EQ(radio_->Report().faultsHit, std::vector<std::string>{"unplug-after-block 0"});
}

// A writer that has not read the acknowledge yet gets it: the pull waits for
// it, half a second at most.
TEST_F(CableRadioTest, ThePullWaitsForTheWriterToReadTheAcknowledge)
{
    SimOptions options;
    options.unplugAfterBlock = 0;
    StartRadio(options);
    ASSERT_NO_FATAL_FAILURE(ReadyToProgram());
    const Bytes block = testing::ProgramBlock(0, Bytes(128, 1));
    ASSERT_EQ(port_->Send(block.data(), static_cast<std::uint32_t>(block.size())), 0);
    clock_.SleepFor(100ms);
    EXPECT_EQ(port_->InQueueCount(), 1) << "still plugged in, the acknowledge waiting";
    clock_.SleepFor(400ms);
    EXPECT_EQ(port_->InQueueCount(), 1);
    clock_.SleepFor(20ms);
    EXPECT_EQ(port_->InQueueCount(), -1) << "pulled once the half second was over";
}

TEST_F(CableRadioTest, TheLastUnplugLeavesTheCableOut)
{
    SimOptions options;
    options.unplugAfterBlock = 0;
    StartRadio(options);
    ASSERT_NO_FATAL_FAILURE(ReadyToProgram());
    ASSERT_EQ(Exchange(testing::ProgramBlock(0, Bytes(128, 1)), 1), Bytes{0x06});
    EXPECT_TRUE(port_->WaitForInput(1000));
    EXPECT_TRUE(radio_->WaitDone(0ms));
    std::unique_ptr<Port> next = cable_.MakePort();
    EXPECT_EQ(next->Open("COM33"), 1);
}

// A new radio comes with a cable of its own, plugged in: an earlier radio's
// last unplug left the cable out.
TEST_F(CableRadioTest, ANewRadioPlugsACableIn)
{
    cable_.Pull();
    StartRadio();
    ASSERT_NO_FATAL_FAILURE(Open(9600));
    EXPECT_EQ(Exchange({0x00}, 1), Bytes{0x00});
}

TEST_F(CableRadioTest, NoiseWaitsForTheWriterAndItsOpenDropsIt)
{
    SimOptions options;
    options.noise = 5;
    StartRadio(options);
    EXPECT_EQ(cable_.PendingForWriter(), 5u);
    ASSERT_NO_FATAL_FAILURE(Open(9600));
    EXPECT_EQ(port_->InQueueCount(), 0);
    EXPECT_EQ(radio_->Report().faultsHit, std::vector<std::string>{"noise 5"});
}

TEST_F(CableRadioTest, AStoppedRadioIsDoneAndAnswersNothing)
{
    StartRadio();
    EXPECT_FALSE(radio_->WaitDone(0ms));
    radio_->RequestStop();
    EXPECT_TRUE(radio_->WaitDone(0ms));
    ASSERT_NO_FATAL_FAILURE(Open(9600));
    EXPECT_TRUE(Exchange({0x00}, 1, 100ms).empty());
}

// On the machine's clock the radio answers in real time on the writer's
// thread: with line-rate emulation no sooner than the line allows.
TEST(CableRadioOnTheMachinesClock, AnswersInRealTime)
{
    MemoryCable cable;
    SimOptions options;
    options.lineRate = true;
    options.syncRates = {2400};
    CableRadio radio(options, cable);
    radio.Start();
    std::unique_ptr<Port> port = cable.MakePort();
    port->SetBaudRate(2400);
    port->SetStopBits(kOneStopBit);
    ASSERT_EQ(port->Open("COM33"), 0);
    const auto start = std::chrono::steady_clock::now();
    const std::uint8_t sync = 0x00;
    ASSERT_EQ(port->Send(&sync, 1), 0);
    EXPECT_TRUE(port->WaitForInput(5000));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 2 * 4166666ns);  // two bytes at 2400 bit/s
    std::uint8_t reply = 0xEE;
    std::uint32_t got = 0;
    ASSERT_EQ(port->Receive(1, &reply, got), 0);
    EXPECT_EQ(got, 1u);
    EXPECT_EQ(reply, 0x00);
}

}  // namespace
}  // namespace ktrb::sim
