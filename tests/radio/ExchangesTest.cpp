// Each exchange of the boot protocol against a scripted radio on a cable in
// memory, in virtual time: what it sends, what it makes of the answers, how
// long it waits for them (to the nanosecond), and how a stop ends it.
#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "radio/Exchanges.h"
#include "radio/ProgramImage.h"
#include "support/Firmware.h"
#include "support/RecordingUi.h"
#include "support/ScriptedPeer.h"
#include "support/WriteRig.h"

namespace ktrb {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using test::ScriptedPeer;

// A link open on a scripted radio that answers at once, with the
// handshake's reply time-out.
class ExchangeRig : public testing::Test {
protected:
    void SetUp() override
    {
        rig_ = std::make_unique<test::WriteRig>();
        ASSERT_TRUE(rig_->line->Virtual());
        peer_.SetScript([this](const Bytes& frame, int) -> std::optional<Bytes> {
            auto it = answers_.find(frame[0]);
            if (it == answers_.end()) return std::nullopt;
            return it->second;
        });
        ASSERT_TRUE(peer_.Start(*rig_->line));
        rig_->host.SetTimerComInterval(500);
    }
    void TearDown() override { peer_.Stop(); }

    void Open(std::int32_t rate = 9600) { ASSERT_TRUE(rig_->link.OpenBootLink(rate)); }
    // The virtual time that has passed since the last call.
    Clock::Duration Lap()
    {
        const Clock::TimePoint now = rig_->host.Now();
        const Clock::Duration lap = now - lapStart_;
        lapStart_ = now;
        return lap;
    }
    // Command bytes of the frames the radio received.
    Bytes Received() const
    {
        Bytes out;
        for (const Bytes& f : peer_.Frames()) out.push_back(f[0]);
        return out;
    }

    std::unique_ptr<test::WriteRig> rig_;
    ScriptedPeer peer_;
    std::map<std::uint8_t, Bytes> answers_;  // by command byte; empty = no answer
    Clock::TimePoint lapStart_{};
};

struct AckCase {
    const char* name;
    Bytes answer;
    std::int32_t result;
    Clock::Duration waited;  // for the answer and the error code
};

void PrintTo(const AckCase& c, std::ostream* os) { *os << c.name; }

class AckRuleTest : public ExchangeRig, public testing::WithParamInterface<AckCase> {};

TEST_P(AckRuleTest, JudgesTheAnswerToEachCommand)
{
    Open();
    struct Command {
        std::uint8_t byte;
        std::int32_t (Exchanges::*run)();
        Bytes frame;
    };
    const Command commands[] = {
        {0x10, &Exchanges::Exchange10, {0x10, 0x04, 0x35, 0x4E, 0x30, 0x31, 0x08}},
        {0x11, &Exchanges::Exchange11, {0x11, 0x01, 0x00, 0xEE}},
        {0x3F, &Exchanges::Exchange3F, {0x3F, 0x07, 0x01, 0x80, 0x04, 0x56, 0x02, 0x04, 0x02, 0xD7}},
        {0x4D, &Exchanges::Exchange4D, {0x4D}},
        {0x43, &Exchanges::Exchange43, {0x43}},
    };
    Exchanges exchanges(rig_->link);
    for (const Command& c : commands) {
        SCOPED_TRACE(c.frame[0]);
        answers_[c.byte] = GetParam().answer;
        rig_->state.StopFlag = true;  // each exchange clears it after its send
        Lap();
        EXPECT_EQ((exchanges.*c.run)(), GetParam().result);
        EXPECT_EQ(Lap(), GetParam().waited);
        EXPECT_FALSE(rig_->state.StopFlag);
        EXPECT_EQ(peer_.Frames().back(), c.frame);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AckRuleTest,
                         testing::Values(AckCase{"Acknowledge", {0x06}, 0, 0ms},
                                         AckCase{"ErrorCode21", {0x90, 0x21}, 0x21, 0ms},
                                         AckCase{"RefusalWithoutCode", {0x90}, 1, 500ms},
                                         AckCase{"ErrorCodeZeroGoesOn", {0x90, 0x00}, 0, 0ms},
                                         AckCase{"NoReplyGoesOn", {}, 0, 500ms}),
                         [](const testing::TestParamInfo<AckCase>& p) { return std::string(p.param.name); });

TEST_F(ExchangeRig, AckRuleStoppedWaitGivesOne)
{
    Open();
    answers_[0x10] = {};
    int dispatches = 0;
    rig_->host.inner.SetProcessMessagesHook([&] {
        if (++dispatches == 3) rig_->state.StopFlag = true;
    });
    Exchanges exchanges(rig_->link);
    Lap();
    EXPECT_EQ(exchanges.Exchange10(), 1);
    EXPECT_EQ(Lap(), 3 * 10ms);  // three polls of 10 ms, the stop seen at the third
}

struct InquiryCase {
    const char* name;
    Bytes answer27;
    Bytes answer29;
    std::int32_t result;
    Bytes sent;
    Clock::Duration waited;
};

void PrintTo(const InquiryCase& c, std::ostream* os) { *os << c.name; }

class InquiryTest : public ExchangeRig, public testing::WithParamInterface<InquiryCase> {};

TEST_P(InquiryTest, ChecksFourthByteThenThirdByte)
{
    Open();
    answers_[0x27] = GetParam().answer27;
    answers_[0x29] = GetParam().answer29;
    rig_->state.StopFlag = true;  // as the handshake leaves it
    Exchanges exchanges(rig_->link);
    Lap();
    EXPECT_EQ(exchanges.RunInquiries(), GetParam().result);
    EXPECT_EQ(Lap(), GetParam().waited);
    EXPECT_EQ(Received(), GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InquiryTest,
    testing::Values(InquiryCase{"Good", {1, 2, 3, 0x80, 5}, {9, 9, 0x00, 9}, 0, {0x27, 0x29}, 0ms},
                    InquiryCase{"Fourth27Wrong", {1, 2, 3, 0x81, 5}, {9, 9, 0x00, 9}, 1, {0x27}, 0ms},
                    InquiryCase{"Third29Wrong", {1, 2, 3, 0x80, 5}, {9, 9, 0x01, 9}, 1, {0x27, 0x29}, 0ms},
                    // A piece of the reply restarts the interval: 500 ms from the fourth byte.
                    InquiryCase{"Short27TimesOut", {1, 2, 3, 0x80}, {9, 9, 0x00, 9}, 1, {0x27}, 500ms},
                    InquiryCase{"No29", {1, 2, 3, 0x80, 5}, {}, 1, {0x27, 0x29}, 500ms}),
    [](const testing::TestParamInfo<InquiryCase>& p) { return std::string(p.param.name); });

struct SingleCase {
    const char* name;
    std::uint8_t command;
    Bytes answer;
    std::int32_t result;
    Clock::Duration took;  // pauses and waits
};

void PrintTo(const SingleCase& c, std::ostream* os) { *os << c.name; }

class StatusAndAckTest : public ExchangeRig, public testing::WithParamInterface<SingleCase> {};

// The odd rules: 0x06 at the new rate unanswered goes on; 0x40 returns the
// byte its buffer holds; 0x4F returns the fourth byte, unanswered it goes on.
TEST_P(StatusAndAckTest, ReturnsTheDocumentedResult)
{
    Open();
    answers_[GetParam().command] = GetParam().answer;
    Exchanges exchanges(rig_->link);
    std::int32_t result = -1;
    Lap();
    switch (GetParam().command) {
        case 0x06:
            result = exchanges.ConfirmBitRate();
            ASSERT_NE(rig_->link.RsDrv(), nullptr);
            EXPECT_EQ(rig_->link.RsDrv()->BaudRate, 38400u);
            break;
        case 0x40: result = exchanges.Exchange40(); break;
        case 0x4F: result = exchanges.Exchange4F(); break;
    }
    EXPECT_EQ(Lap(), GetParam().took);
    EXPECT_EQ(result, GetParam().result);
    EXPECT_EQ(Received(), Bytes{GetParam().command});
}

// 50 ms before the link opens at 38400 bit/s; 500 ms before each wait for
// the answer to 0x40; 500 ms for an answer that does not come.
INSTANTIATE_TEST_SUITE_P(Cases, StatusAndAckTest,
                         testing::Values(SingleCase{"ConfirmAck", 0x06, {0x06}, 0, 50ms},
                                         SingleCase{"ConfirmOther", 0x06, {0x15}, 1, 50ms},
                                         SingleCase{"ConfirmNoReplyGoesOn", 0x06, {}, 0, 50ms + 500ms},
                                         SingleCase{"Ex40Ack", 0x40, {0x06}, 0, 500ms},
                                         SingleCase{"Ex40CodeZero", 0x40, {0x15, 0x00}, 0, 500ms},
                                         SingleCase{"Ex40Code21", 0x40, {0x15, 0x21}, 0x21, 500ms},
                                         SingleCase{"Ex40NoCodeReturnsFirstByte", 0x40, {0x15}, 0x15, 500ms + 500ms},
                                         SingleCase{"Ex4FFourthZero", 0x4F, {0x00, 0x00, 0x55, 0x00, 0x77}, 0, 0ms},
                                         SingleCase{"Ex4FFourthSeven", 0x4F, {0x00, 0x00, 0x00, 0x07, 0x00}, 7, 0ms},
                                         SingleCase{"Ex4FNoReplyGoesOn", 0x4F, {}, 0, 500ms}),
                         [](const testing::TestParamInfo<SingleCase>& p) { return std::string(p.param.name); });

TEST_F(ExchangeRig, Exchange40ClearsStopFlagBeforeItsSend)
{
    Open();
    answers_[0x40] = {0x06};
    rig_->state.StopFlag = true;
    Exchanges exchanges(rig_->link);
    EXPECT_EQ(exchanges.Exchange40(), 0);
    EXPECT_EQ(rig_->host.SleepsOf(500), 1);
}

TEST_F(ExchangeRig, ReadChipSumSetsTextOnlyFromACompleteReply)
{
    Open();
    Exchanges exchanges(rig_->link);
    rig_->state.ChipSumText = "previous";
    answers_[0x4B] = {0x00, 0x00, 0x00, 0x1F, 0xE0, 0x41};  // one byte short
    EXPECT_EQ(exchanges.ReadChipSum(), 0);
    EXPECT_EQ(rig_->state.ChipSumText, "previous");

    answers_[0x4B] = {0x99, 0x98, 0x00, 0x1F, 0xE0, 0x41, 0x97};
    EXPECT_EQ(exchanges.ReadChipSum(), 0);
    EXPECT_EQ(rig_->state.ChipSumText, "\r\n        001FE041 (CPU)");
}

TEST_F(ExchangeRig, HandshakeSucceedsAtFirstTryAndSetsStopFlag)
{
    Exchanges exchanges(rig_->link);
    EXPECT_EQ(exchanges.BootHandshake(), 1);
    EXPECT_TRUE(rig_->state.StopFlag);
    EXPECT_NE(rig_->link.RsDrv(), nullptr);
    EXPECT_EQ(Received(), (Bytes{0x00, 0x55}));
    EXPECT_EQ(exchanges.SyncRate(), 9600);
}

TEST_F(ExchangeRig, HandshakeWithWrongE6ClosesTheLink)
{
    answers_[0x55] = {0x12};
    Exchanges exchanges(rig_->link);
    EXPECT_EQ(exchanges.BootHandshake(), 0);
    EXPECT_EQ(rig_->link.RsDrv(), nullptr);
    EXPECT_NE(exchanges.Note().find("0x12"), std::string::npos);
}

TEST_F(ExchangeRig, HandshakeTwentiethTryWithOtherByteStillSynchronises)
{
    // Every 0x00 is answered with 0x01: the last try's status is 0, so the
    // first pass ends synchronised after 20 tries and 0x55 follows.
    answers_[0x00] = {0x01};
    Exchanges exchanges(rig_->link);
    Lap();
    EXPECT_EQ(exchanges.BootHandshake(), 1);
    const Bytes received = Received();
    ASSERT_EQ(received.size(), 21u);
    EXPECT_EQ(received.back(), 0x55);
    EXPECT_EQ(rig_->host.SleepsOf(10), 20);  // the pause before each try
    EXPECT_EQ(Lap(), 20 * 10ms);             // and nothing else: every try is answered at once
}

TEST_F(ExchangeRig, StaleInputBeforeTheHandshakeNeverPassesForAnAnswer)
{
    peer_.Stop();
    ScriptedPeer noisy;
    // A stale 0xE6 and 0x00 would pass for answers if they were not dropped.
    noisy.SetNoise({0xE6, 0x00, 0xE6, 0x00});
    noisy.SetScript([](const Bytes& frame, int) -> std::optional<Bytes> {
        if (frame[0] == 0x55) return Bytes{0x00};  // a wrong answer: only stale bytes could pass
        return std::nullopt;
    });
    ASSERT_TRUE(noisy.Start(*rig_->line));
    Exchanges exchanges(rig_->link);
    EXPECT_EQ(exchanges.BootHandshake(), 0);
    EXPECT_EQ(noisy.Frames().size(), 2u);  // one 0x00, one 0x55
}

// A Cancel already made: every exchange ends with its stopped result and
// sends nothing, whatever StopFlag says (the exchanges clear it themselves).
TEST_F(ExchangeRig, ACancelledExchangeSendsNothing)
{
    rig_->UseFile("fw.mot", test::MakeFirmware(300).text);
    struct Case {
        const char* name;
        std::function<std::int32_t(Exchanges&)> run;
        std::int32_t stopped;
    };
    test::RecordingUi ui;
    const Case cases[] = {
        {"BootHandshake", [](Exchanges& e) { return e.BootHandshake(); }, 0},
        {"RunInquiries", [](Exchanges& e) { return e.RunInquiries(); }, 1},
        {"Exchange10", [](Exchanges& e) { return e.Exchange10(); }, 1},
        {"Exchange11", [](Exchanges& e) { return e.Exchange11(); }, 1},
        {"Exchange3F", [](Exchanges& e) { return e.Exchange3F(); }, 1},
        {"ConfirmBitRate", [](Exchanges& e) { return e.ConfirmBitRate(); }, 1},
        {"Exchange40", [](Exchanges& e) { return e.Exchange40(); }, 1},
        {"Exchange4F", [](Exchanges& e) { return e.Exchange4F(); }, 1},
        {"Exchange4D", [](Exchanges& e) { return e.Exchange4D(); }, 1},
        {"Exchange43", [](Exchanges& e) { return e.Exchange43(); }, 1},
        {"ReadChipSum", [](Exchanges& e) { return e.ReadChipSum(); }, 1},
        {"ProgramImage", [&ui](Exchanges& e) { return ProgramImage(e, ui); }, 1},
    };
    Exchanges exchanges(rig_->link);
    for (const Case& c : cases) {
        if (rig_->link.RsDrv() == nullptr) Open();
        for (const bool stopFlag : {false, true}) {
            RequestCancel(rig_->state);
            rig_->state.StopFlag = stopFlag;
            EXPECT_EQ(c.run(exchanges), c.stopped) << c.name << " with StopFlag " << stopFlag;
        }
    }
    EXPECT_TRUE(peer_.Frames().empty());
    EXPECT_EQ(exchanges.BlocksSent(), 0);
}

TEST_F(ExchangeRig, TransferStopsAtARefusedBlockWithoutEndBlock)
{
    test::Firmware fw = test::MakeFirmware(128 * 6);
    rig_->UseFile("fw.mot", fw.text);
    Open(38400);
    peer_.SetScript([](const Bytes& frame, int) -> std::optional<Bytes> {
        if (frame[0] == 0x50 && frame.size() == 134 && frame[4] == 0x80 && frame[3] == 0x01) return Bytes{0x15};
        return std::nullopt;  // block 3 (address 0x180) is refused
    });
    Exchanges exchanges(rig_->link);
    test::RecordingUi ui;
    EXPECT_EQ(ProgramImage(exchanges, ui), 1);
    EXPECT_EQ(peer_.Blocks(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_FALSE(peer_.EndBlockSeen());
    EXPECT_EQ(ui.progressMaximum, 5);
    EXPECT_EQ(ui.progressPosition, 3);
    EXPECT_EQ(rig_->state.PcSumText, FormatPcSum(fw.sum));
}

TEST_F(ExchangeRig, TransferOfFileWithoutDataSendsOneErasedBlock)
{
    rig_->UseFile("empty.mot", "S00600004844521B\nS9030000FC\n");
    Open(38400);
    Exchanges exchanges(rig_->link);
    test::RecordingUi ui;
    EXPECT_EQ(ProgramImage(exchanges, ui), 0);
    const auto frames = peer_.Frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].size(), 134u);
    EXPECT_EQ(frames[0].back(), 0x30);
    EXPECT_EQ(frames[1], (Bytes{0x50, 0xFF, 0xFF, 0xFF, 0xFF, 0xB4}));
    EXPECT_EQ(rig_->state.PcSumText, "CHECKSUM\r\n        07F80000 (PC)");
}

TEST_F(ExchangeRig, TransferWithUnansweredEndBlockFails)
{
    rig_->UseFile("empty.mot", "S00600004844521B\nS9030000FC\n");
    Open(38400);
    peer_.SetScript([](const Bytes& frame, int) -> std::optional<Bytes> {
        if (frame.size() == 6) return Bytes{};
        return std::nullopt;
    });
    rig_->host.SetTimerComInterval(5000);
    Exchanges exchanges(rig_->link);
    test::RecordingUi ui;
    Lap();
    EXPECT_EQ(ProgramImage(exchanges, ui), 1);
    EXPECT_TRUE(peer_.EndBlockSeen());
    EXPECT_EQ(Lap(), 5000ms);
}

}  // namespace
}  // namespace ktrb

namespace ktrb {
namespace {

TEST(Exchange40Exhausted, GivesUpAfterTenWaitsEachAfterAPause)
{
    test::WriteRig rig;
    test::ScriptedPeer peer;
    peer.SetScript([](const Bytes&, int) -> std::optional<Bytes> { return Bytes{}; });
    ASSERT_TRUE(peer.Start(*rig.line));
    ASSERT_TRUE(rig.link.OpenBootLink(38400));
    rig.host.SetTimerComInterval(5000);
    Exchanges exchanges(rig.link);
    const Clock::TimePoint start = rig.host.Now();
    EXPECT_EQ(exchanges.Exchange40(), 1);
    EXPECT_EQ(rig.host.Now() - start, 10 * (500ms + 5000ms));
    EXPECT_EQ(rig.host.sleeps, std::vector<int>(10, 500));
    ASSERT_EQ(rig.host.ticks.size(), 10u);
    for (const auto& tick : rig.host.ticks) EXPECT_EQ(tick.after, 5000ms);
    EXPECT_EQ(peer.Frames().size(), 1u);  // 0x40 is sent once
}

}  // namespace
}  // namespace ktrb
