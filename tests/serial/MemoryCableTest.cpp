// The cable in memory: its writer's end keeps the documented driver's
// results and texts, its radio's end sees the line settings and can pull it,
// and a radio at the far end runs on the writer's waits, in the cable's time.

#include "serial/MemoryCable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace ktrb {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// Notes the chunks a port hands over.
struct ChunkLog : ByteTrace {
    void OnSent(const std::uint8_t*, std::size_t count, std::uint32_t) override { sent.push_back(count); }
    void OnReceived(const std::uint8_t*, std::size_t count, std::uint32_t) override { received.push_back(count); }
    std::vector<std::size_t> sent;
    std::vector<std::size_t> received;
};

Bytes ReceiveAll(Port& port, std::uint32_t count)
{
    Bytes bytes(count + 16, 0xEE);
    std::uint32_t got = 0;
    EXPECT_EQ(port.Receive(count, bytes.data(), got), 0) << port.LastError;
    bytes.resize(got);
    return bytes;
}

Bytes Numbers(std::size_t length)
{
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    return bytes;
}

class CableTest : public ::testing::Test {
protected:
    std::unique_ptr<Port> OpenPort(std::int32_t rate = 9600, std::int32_t stopBits = 0)
    {
        std::unique_ptr<Port> port = cable_.MakePort();
        port->SetBaudRate(rate);
        port->SetStopBits(stopBits);
        EXPECT_EQ(port->Open("COM33"), 0) << port->LastError << ": " << port->SystemError;
        return port;
    }

    MemoryCable cable_;
};

TEST_F(CableTest, APortNotOpenFailsAsTheDriverDoes)
{
    std::unique_ptr<Port> port = cable_.MakePort();
    const std::uint8_t byte = 0x55;
    EXPECT_EQ(port->Send(&byte, 1), 1);
    EXPECT_EQ(port->LastError, "Invalid Handle Error");
    EXPECT_EQ(port->InQueueCount(), -1);
    EXPECT_EQ(port->LastError, "Invalid Handle Error");
    std::uint8_t buffer[4];
    std::uint32_t got = 99;
    EXPECT_EQ(port->Receive(4, buffer, got), 1);
    EXPECT_EQ(got, 0u);
    EXPECT_FALSE(port->WaitForInput(0));
    EXPECT_FALSE(port->IsOpen());
    EXPECT_TRUE(cable_.Read().empty());
}

TEST_F(CableTest, TheRadioSeesTheLineSettingsOfTheLastOpening)
{
    EXPECT_EQ(cable_.WriterLine().baudRate, 0u);
    std::unique_ptr<Port> port = OpenPort(4800, 2);
    EXPECT_TRUE(cable_.WriterIsOpen());
    EXPECT_EQ(cable_.WriterLine().baudRate, 4800u);
    EXPECT_EQ(cable_.WriterLine().stopBits, 2);
    EXPECT_EQ(cable_.WriterLine().byteSize, 8);
    EXPECT_EQ(cable_.WriterLine().parity, 0);

    port->SetBaudRate(38400);  // stored for the next opening only
    EXPECT_EQ(cable_.WriterLine().baudRate, 4800u);
    port->Close();
    EXPECT_FALSE(cable_.WriterIsOpen());
    ASSERT_EQ(port->Open("COM33"), 0);
    EXPECT_EQ(cable_.WriterLine().baudRate, 38400u);
}

TEST_F(CableTest, BytesCrossInOrderInChunksOfTheDriversSize)
{
    std::unique_ptr<Port> port = OpenPort();
    ChunkLog log;
    port->Trace = &log;
    const Bytes out = Numbers(5000);
    ASSERT_EQ(port->Send(out.data(), static_cast<std::uint32_t>(out.size())), 0);
    EXPECT_EQ(log.sent, (std::vector<std::size_t>{2048, 2048, 904}));
    EXPECT_EQ(cable_.Read(), out);

    const Bytes in = Numbers(3000);
    cable_.Write(in);
    EXPECT_EQ(port->InQueueCount(), 3000);
    const Bytes first = ReceiveAll(*port, 3000);  // at most 2048 at once
    EXPECT_EQ(first, Bytes(in.begin(), in.begin() + 2048));
    const Bytes second = ReceiveAll(*port, 10);  // at most the count
    EXPECT_EQ(second, Bytes(in.begin() + 2048, in.begin() + 2058));
    EXPECT_EQ(port->InQueueCount(), 942);
    EXPECT_EQ(log.received, (std::vector<std::size_t>{2048, 10}));
    EXPECT_TRUE(ReceiveAll(*port, 0).empty());
}

// Opening and closing empty what waits for the writer, as the driver's
// purges do; so does PurgeInput.
TEST_F(CableTest, OpenCloseAndPurgeDropWhatWaits)
{
    cable_.Write({0x11, 0x22});
    std::unique_ptr<Port> port = OpenPort();
    EXPECT_EQ(port->InQueueCount(), 0);
    cable_.Write({0x33});
    port->PurgeInput();
    EXPECT_EQ(port->InQueueCount(), 0);
    cable_.Write({0x44});
    port->Close();
    EXPECT_EQ(cable_.PendingForWriter(), 0u);
}

TEST_F(CableTest, OneWriterAtATime)
{
    std::unique_ptr<Port> first = OpenPort();
    std::unique_ptr<Port> second = cable_.MakePort();
    EXPECT_EQ(second->Open("COM33"), 1);
    EXPECT_EQ(second->LastError, "Port Open Error");
    EXPECT_FALSE(second->SystemError.empty());
    first.reset();  // a port closes when it goes
    EXPECT_EQ(second->Open("COM33"), 0);
}

// A pulled cable fails the open port for good; a later opening finds the
// cable plugged in again, unless it stays out.
TEST_F(CableTest, APulledCableFailsTheOpenPort)
{
    std::unique_ptr<Port> port = OpenPort();
    cable_.Write({0x06});
    cable_.Pull();
    EXPECT_TRUE(port->WaitForInput(10000));  // at once: the next Receive tells
    EXPECT_EQ(port->InQueueCount(), -1);
    EXPECT_EQ(port->LastError, "ClearCommError");
    std::uint8_t buffer[4];
    std::uint32_t got = 0;
    EXPECT_EQ(port->Receive(4, buffer, got), 1);
    const std::uint8_t byte = 0x50;
    EXPECT_EQ(port->Send(&byte, 1), 1);
    EXPECT_EQ(port->LastError, "WriteFile Error [0]");

    std::unique_ptr<Port> next = cable_.MakePort();
    EXPECT_EQ(next->Open("COM33"), 1);
    EXPECT_EQ(next->LastError, "Port Open Error");

    cable_.PlugIn();
    ASSERT_EQ(next->Open("COM33"), 0);
    EXPECT_EQ(next->Send(&byte, 1), 0);
    EXPECT_EQ(cable_.Read(), Bytes{0x50});
    EXPECT_EQ(port->InQueueCount(), -1) << "the old port stays dead";
}

// The far end of these tests: answers 0x55 with 0xE6 as it is sent, and
// puts scheduled bytes on the cable when the clock comes to their times.
class Radio : public MemoryCable::FarEnd {
public:
    explicit Radio(MemoryCable cable) : cable_(std::move(cable)) { cable_.Attach(*this); }
    ~Radio() override { cable_.Detach(*this); }

    void At(Clock::TimePoint when, Bytes bytes) { due_.push_back({when, std::move(bytes)}); }

    std::thread::id sentOn;
    int catchUps = 0;

private:
    void Sent() override
    {
        sentOn = std::this_thread::get_id();
        if (cable_.Read() == Bytes{0x55}) cable_.Write({0xE6});
    }
    void CatchUp(Clock::TimePoint now) override
    {
        ++catchUps;
        while (!due_.empty() && due_.front().first <= now) {
            cable_.Write(due_.front().second);
            due_.erase(due_.begin());
        }
    }
    std::optional<Clock::TimePoint> NextDue() const override
    {
        if (due_.empty()) return std::nullopt;
        return due_.front().first;
    }

    MemoryCable cable_;
    std::vector<std::pair<Clock::TimePoint, Bytes>> due_;
};

// On a virtual clock a wait sleeps to the far end's next deed or to its own
// end, whichever comes first, and takes no real time.
class VirtualCableTest : public ::testing::Test {
protected:
    std::unique_ptr<Port> OpenPort()
    {
        std::unique_ptr<Port> port = cable_.MakePort();
        EXPECT_EQ(port->Open("COM33"), 0) << port->LastError;
        return port;
    }

    VirtualClock clock_;
    MemoryCable cable_{clock_};
};

TEST_F(VirtualCableTest, AWaitEndsAtTheFarEndsNextDeedOrAtItsEnd)
{
    std::unique_ptr<Port> port = OpenPort();
    EXPECT_FALSE(port->WaitForInput(10000));  // nobody at the far end: nothing comes
    EXPECT_EQ(clock_.Elapsed(), 10s);

    Radio radio(cable_);
    radio.At(clock_.Now() + 20ms, {0x06});
    EXPECT_FALSE(port->WaitForInput(15));
    EXPECT_EQ(clock_.Elapsed(), 10s + 15ms);
    EXPECT_TRUE(port->WaitForInput(60000));
    EXPECT_EQ(clock_.Elapsed(), 10s + 20ms);
    EXPECT_EQ(ReceiveAll(*port, 1), Bytes{0x06});
}

// What is due reaches the writer's queue once the clock has come to it,
// whichever way the writer looks: the far end catches up first.
TEST_F(VirtualCableTest, TheFarEndCatchesUpBeforeTheWriterLooks)
{
    std::unique_ptr<Port> port = OpenPort();
    Radio radio(cable_);
    radio.At(clock_.Now() + 5ms, {0x11});
    radio.At(clock_.Now() + 7ms, {0x22});
    EXPECT_EQ(port->InQueueCount(), 0);
    clock_.SleepFor(6ms);  // the writer's host sleeps
    EXPECT_EQ(port->InQueueCount(), 1);
    clock_.SleepFor(1ms);
    EXPECT_EQ(ReceiveAll(*port, 4), (Bytes{0x11, 0x22}));
    EXPECT_GT(radio.catchUps, 0);
}

// The far end hears the writer's bytes on the writer's thread: its answer
// waits as soon as the send returns.
TEST_F(VirtualCableTest, TheFarEndAnswersAsTheBytesArrive)
{
    Radio radio(cable_);
    std::unique_ptr<Port> port = OpenPort();
    const std::uint8_t hello = 0x55;
    ASSERT_EQ(port->Send(&hello, 1), 0);
    EXPECT_EQ(radio.sentOn, std::this_thread::get_id());
    EXPECT_EQ(ReceiveAll(*port, 1), Bytes{0xE6});
    EXPECT_EQ(clock_.Elapsed(), 0s);
}

// On the machine's clock the same wait sleeps in real time until the far
// end's deed: a reply 30 ms on comes no sooner.
TEST_F(CableTest, OnTheMachinesClockAWaitSleepsUntilTheFarEndsDeed)
{
    std::unique_ptr<Port> port = OpenPort();
    Radio radio(cable_);
    const auto start = std::chrono::steady_clock::now();
    radio.At(start + 30ms, {0x06});
    EXPECT_TRUE(port->WaitForInput(60000));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
    EXPECT_EQ(ReceiveAll(*port, 1), Bytes{0x06});
}

}  // namespace
}  // namespace ktrb
