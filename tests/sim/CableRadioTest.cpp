// The simulated radio on a cable in memory, driven through the cable's
// ports as a writer would: the same boot program as behind a pty, on every
// system.

#include "sim/CableRadio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "sim/ProtocolBytes.h"

namespace ktrb::sim {
namespace {

using namespace std::chrono_literals;
using testing::Bytes;

constexpr auto kQuiet = 150ms;  // how long "no answer" is watched for

constexpr int kOneStopBit = 0;  // the driver's stop-bits code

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
        Bytes reply;
        const auto giveUp = std::chrono::steady_clock::now() + limit;
        while (reply.size() < count && std::chrono::steady_clock::now() < giveUp) {
            if (!port_->WaitForInput(100)) continue;
            std::uint8_t buffer[64];
            std::uint32_t got = 0;
            if (port_->Receive(static_cast<std::uint32_t>(count - reply.size()), buffer, got) != 0) break;
            reply.insert(reply.end(), buffer, buffer + got);
        }
        return reply;
    }

    void ReadyToProgram()
    {
        ASSERT_NO_FATAL_FAILURE(Open(9600));
        ASSERT_EQ(Exchange({0x00}, 1), Bytes{0x00});
        ASSERT_EQ(Exchange({0x55}, 1), Bytes{0xE6});
        ASSERT_EQ(Exchange(testing::kFrame10, 1), Bytes{0x06});
        ASSERT_EQ(Exchange(testing::kFrame11, 1), Bytes{0x06});
        ASSERT_EQ(Exchange(testing::kFrame3F, 1), Bytes{0x06});
        ASSERT_NO_FATAL_FAILURE(Open(38400));
        ASSERT_EQ(Exchange({0x06}, 1), Bytes{0x06});
        ASSERT_EQ(Exchange({0x40}, 1), Bytes{0x06});
        ASSERT_EQ(Exchange({0x4D}, 1), Bytes{0x06});
        ASSERT_EQ(Exchange({0x43}, 1), Bytes{0x06});
    }

    MemoryCable cable_;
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
    ASSERT_TRUE(radio_->WaitDone(5s)) << "one attempt served";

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
    EXPECT_TRUE(Exchange({0x00}, 1, kQuiet).empty());
    ASSERT_NO_FATAL_FAILURE(Open(4800));
    EXPECT_EQ(Exchange({0x00}, 1), Bytes{0x00});
}

// The pulled cable fails the writer's open port after the acknowledge; the
// next opening finds it plugged in again, and the fault fired once.
TEST_F(CableRadioTest, UnplugFailsTheOpenPortAndTheNextOpeningWorks)
{
    SimOptions options;
    options.unplugAfterBlock = 0;
    options.sessions = 2;
    StartRadio(options);
    ASSERT_NO_FATAL_FAILURE(ReadyToProgram());
    ASSERT_EQ(Exchange(testing::ProgramBlock(0, Bytes(128, 1)), 1), Bytes{0x06}) << "acknowledged before it goes";
    const auto giveUp = std::chrono::steady_clock::now() + 5s;
    while (port_->InQueueCount() >= 0 && std::chrono::steady_clock::now() < giveUp) port_->WaitForInput(10);
    EXPECT_EQ(port_->InQueueCount(), -1);
    EXPECT_EQ(port_->LastError, "ClearCommError");

    ASSERT_NO_FATAL_FAILURE(ReadyToProgram());
    ASSERT_EQ(Exchange(testing::ProgramBlock(0, Bytes(128, 1)), 1), Bytes{0x06});
    ASSERT_EQ(Exchange(testing::ProgramBlock(1, Bytes(128, 2)), 1), Bytes{0x06}) << "unplug fired only once";
    EXPECT_EQ(radio_->Report().faultsHit, std::vector<std::string>{"unplug-after-block 0"});
}

TEST_F(CableRadioTest, TheLastUnplugLeavesTheCableOut)
{
    SimOptions options;
    options.unplugAfterBlock = 0;
    StartRadio(options);
    ASSERT_NO_FATAL_FAILURE(ReadyToProgram());
    ASSERT_EQ(Exchange(testing::ProgramBlock(0, Bytes(128, 1)), 1), Bytes{0x06});
    ASSERT_TRUE(radio_->WaitDone(5s));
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

TEST_F(CableRadioTest, RequestStopEndsAnIdleRadio)
{
    StartRadio();
    EXPECT_FALSE(radio_->WaitDone(0ms));
    radio_->RequestStop();
    EXPECT_TRUE(radio_->WaitDone(5s));
}

}  // namespace
}  // namespace ktrb::sim
