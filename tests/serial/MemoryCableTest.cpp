// The cable in memory: its writer's end keeps the documented driver's
// results and texts, its radio's end sees the line settings and can pull it.

#include "serial/MemoryCable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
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

TEST_F(CableTest, WaitingEndsWhenBytesArrive)
{
    std::unique_ptr<Port> port = OpenPort();
    EXPECT_FALSE(port->WaitForInput(1));
    auto later = std::async(std::launch::async, [this] {
        std::this_thread::sleep_for(20ms);
        cable_.Write({0x06});
    });
    EXPECT_TRUE(port->WaitForInput(60000));
    later.get();

    std::atomic<bool> stop{false};
    auto sender = std::async(std::launch::async, [&port] {
        std::this_thread::sleep_for(20ms);
        const std::uint8_t byte = 0x00;
        port->Send(&byte, 1);
    });
    EXPECT_TRUE(cable_.WaitForWriter(60s, stop));
    sender.get();
    EXPECT_EQ(cable_.Read(), Bytes{0x00});

    auto stopper = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(20ms);
        stop = true;
        cable_.Wake();
    });
    EXPECT_FALSE(cable_.WaitForWriter(60s, stop));
    stopper.get();
}

// A listener answers on the writer's thread: the answer waits as soon as
// the send returns.
TEST_F(CableTest, TheRadioCanAnswerAsTheBytesArrive)
{
    const std::thread::id writer = std::this_thread::get_id();
    std::thread::id answeredOn;
    cable_.OnSent([&] {
        answeredOn = std::this_thread::get_id();
        if (cable_.Read() == Bytes{0x55}) cable_.Write({0xE6});
    });
    std::unique_ptr<Port> port = OpenPort();
    const std::uint8_t hello = 0x55;
    ASSERT_EQ(port->Send(&hello, 1), 0);
    EXPECT_EQ(answeredOn, writer);
    EXPECT_EQ(ReceiveAll(*port, 1), Bytes{0xE6});
    cable_.OnSent(nullptr);
}

}  // namespace
}  // namespace ktrb
