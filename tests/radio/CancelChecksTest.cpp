// A Cancel that comes between two event dispatches (a signal, as Ctrl-C
// reaches the command-line writer) is latched right before each send. Two
// moments have no dispatch before the next send: the re-open of the link at
// 38400 bit/s (then the 0x06 goes out) and the last poll for the last
// block's acknowledge (then the end block goes out). A Cancel in either
// must keep that byte in. On a cable in memory in virtual time, with the
// simulated radio.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "radio/BootLink.h"
#include "radio/PollingHost.h"
#include "radio/ProgramImage.h"
#include "radio/WriteFirmware.h"
#include "sim/CableRadio.h"
#include "support/CableLine.h"
#include "support/Firmware.h"
#include "support/RecordingUi.h"
#include "support/ScratchDir.h"

namespace ktrb {
namespace {

constexpr std::uint8_t kAckByte = 0x06;
constexpr std::size_t kBlockLength = 134;
const std::vector<std::uint8_t> kEndBlockBytes{0x50, 0xFF, 0xFF, 0xFF, 0xFF, 0xB4};

// A chunk the writer sent, with the bit rate it went at.
struct Sent {
    std::vector<std::uint8_t> bytes;
    std::uint32_t rate = 0;
};

// The writer's port on the cable, with a moment in its opening and its reads
// where the test may press Cancel as a signal would: between dispatches.
class WatchedPort : public Port {
public:
    WatchedPort(std::unique_ptr<Port> inner, std::vector<Sent>& sent, std::function<void(std::uint32_t)> onOpen,
                std::function<void(const std::vector<Sent>&, std::uint8_t)> onReceived)
        : inner_(std::move(inner)), sent_(sent), onOpen_(std::move(onOpen)), onReceived_(std::move(onReceived))
    {
    }

    int Open(const std::string& portName) override
    {
        inner_->BaudRate = BaudRate;
        inner_->ByteSize = ByteSize;
        inner_->Parity = Parity;
        inner_->StopBits = StopBits;
        const int result = inner_->Open(portName);
        if (onOpen_) onOpen_(BaudRate);
        return result;
    }
    void Close() override { inner_->Close(); }
    void PurgeInput() override { inner_->PurgeInput(); }
    int Send(const std::uint8_t* data, std::uint32_t count) override
    {
        sent_.push_back({std::vector<std::uint8_t>(data, data + count), BaudRate});
        return inner_->Send(data, count);
    }
    int Receive(std::uint32_t count, std::uint8_t* buffer, std::uint32_t& readCount) override
    {
        const int result = inner_->Receive(count, buffer, readCount);
        if (result == 0 && readCount > 0 && onReceived_) onReceived_(sent_, buffer[0]);
        return result;
    }
    std::int32_t InQueueCount() override { return inner_->InQueueCount(); }
    bool WaitForInput(int milliseconds) override { return inner_->WaitForInput(milliseconds); }
    bool IsOpen() const override { return inner_->IsOpen(); }

private:
    std::unique_ptr<Port> inner_;
    std::vector<Sent>& sent_;
    std::function<void(std::uint32_t)> onOpen_;
    std::function<void(const std::vector<Sent>&, std::uint8_t)> onReceived_;
};

// A write whose Cancel is a flag that only the host's latch turns into the
// Cancel, as the command-line writer's signal handler does.
class CancelChecks : public testing::Test {
protected:
    void SetUp() override
    {
        fw_ = test::MakeFirmware(128 * 4 + 7);
        state_.SelectedFile = dir_.Write("fw.mot", fw_.text);
        state_.ProductName = "KTRB583";
        state_.ComPortNo = 33;
        const auto notice = [this] {
            if (pressed_) RequestCancel(state_);
        };
        host_.SetProcessMessagesHook(notice);
        host_.SetCancelCheck(notice);
    }

    WriteOutcome Write(std::function<void(std::uint32_t)> onOpen,
                       std::function<void(const std::vector<Sent>&, std::uint8_t)> onReceived)
    {
        const std::unique_ptr<sim::Radio> radio = line_.StartRadio({});
        const MemoryCable cable = line_.Cable();
        BootLink link(state_, host_, [&, cable] {
            return std::make_unique<WatchedPort>(cable.MakePort(), sent_, onOpen, onReceived);
        });
        WriteProcedure procedure(link, ui_);
        const WriteOutcome outcome = procedure.Run().outcome;
        radio->RequestStop();
        return outcome;
    }

    bool SentAnything(const std::function<bool(const Sent&)>& which) const
    {
        for (const Sent& s : sent_) {
            if (which(s)) return true;
        }
        return false;
    }

    test::ScratchDir dir_;
    test::Firmware fw_;
    ProgramState state_;
    test::CableLine line_;
    PollingHost host_{state_, line_.Time()};
    test::RecordingUi ui_;
    std::vector<Sent> sent_;
    std::atomic<bool> pressed_{false};
};

// Cancel during the re-open at 38400 bit/s: nothing goes out at that rate.
TEST_F(CancelChecks, DuringTheReopenAt38400TheAckStaysIn)
{
    const WriteOutcome outcome = Write(
        [this](std::uint32_t rate) {
            if (rate == kFastRate) pressed_ = true;
        },
        {});
    EXPECT_EQ(outcome, WriteOutcome::Stopped);
    EXPECT_TRUE(pressed_);
    EXPECT_FALSE(SentAnything([](const Sent& s) { return s.rate == kFastRate; })) << "a byte went out at 38400";
    EXPECT_TRUE(ui_.boxes.empty());
}

// Cancel in the poll that brings the last block's acknowledge: no end block.
TEST_F(CancelChecks, DuringTheLastBlocksAcknowledgeTheEndBlockStaysIn)
{
    const int blocks = fw_.lastBlock + 1;
    const WriteOutcome outcome = Write({}, [this, blocks](const std::vector<Sent>& sent, std::uint8_t first) {
        int sentBlocks = 0;
        for (const Sent& s : sent) sentBlocks += s.bytes.size() == kBlockLength ? 1 : 0;
        if (first == kAckByte && sentBlocks == blocks && sent.back().bytes.size() == kBlockLength) pressed_ = true;
    });
    EXPECT_EQ(outcome, WriteOutcome::Stopped);
    EXPECT_TRUE(pressed_);
    EXPECT_FALSE(SentAnything([](const Sent& s) { return s.bytes == kEndBlockBytes; })) << "the end block went out";
    ASSERT_FALSE(ui_.lamps.empty());
    EXPECT_EQ(ui_.lamps.back(), LampFailed);  // blocks went out: the radio must be written again
}

}  // namespace
}  // namespace ktrb
