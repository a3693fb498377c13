// Whole writes: the write procedure against the simulated radio (and, where
// the radio must misbehave in ways the simulator has no switch for, a
// scripted one). Each scenario checks the outcome, what went over the line,
// what the user was shown and asked, and that the port is free at the end.
// On the test program's line: a cable in memory in virtual time, where the
// write's times are checked exactly (radio_write_scenarios_test, every
// system), or the real driver on a pty in real time, where they are not
// (e2e_write_scenarios_test).
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>

#include "image/SflText.h"
#include "radio/ProgramImage.h"
#include "support/Firmware.h"
#include "support/ScriptedPeer.h"
#include "support/Timeline.h"
#include "support/WriteRig.h"

namespace ktrb {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using test::RecordingUi;
using test::WriteRig;

// A synchronisation try that gets no answer: its pause, then one 500 ms wait.
constexpr auto kUnansweredTry = 10ms + 500ms;

constexpr std::uint32_t kSmallImage = 128 * 14 + 40;  // 15 blocks, the last one partly filled

const std::string kOkBox = "Ok ?";
const std::string kProblemBox = "Problem on COM port";

// What a good write's last session sends, with runs of syncs and blocks counted once.
const Bytes kGoodCommands{0x00, 0x55, 0x27, 0x29, 0x10, 0x11, 0x3F, 0x06, 0x40, 0x4F, 0x4D, 0x43, 0x50, 0x4F, 0x4B};

// Checks what every write ends with, whatever its outcome: the lamp is
// green unless the radio was left half-written.
void ExpectEndedCleanly(WriteRig& rig, std::int32_t lamp = LampReady)
{
    EXPECT_TRUE(rig.ui.mainWindowEnabled);
    EXPECT_FALSE(rig.ui.progressWindowExists);
    EXPECT_TRUE(rig.state.StopFlag);
    ASSERT_FALSE(rig.ui.lamps.empty());
    EXPECT_EQ(rig.ui.lamps.back(), lamp);
    EXPECT_TRUE(rig.PortIsFree());
}

// Every box stands where it belongs, with its kind and buttons.
void ExpectBoxesPlaced(const RecordingUi& ui)
{
    for (const RecordingUi::Box& box : ui.boxes) {
        if (box.message == kOkBox) {
            EXPECT_EQ(box.kind, kKindConfirmation);
            EXPECT_EQ(box.buttons, kButtonsOk);
            EXPECT_EQ(box.x, 100 + 250);
            EXPECT_EQ(box.y, 40 + 150);
        } else {
            EXPECT_EQ(box.message, kProblemBox);
            EXPECT_EQ(box.kind, kKindError);
            EXPECT_EQ(box.buttons, kButtonsOkCancel);
            EXPECT_EQ(box.x, 100 + 150);
            EXPECT_EQ(box.y, 40 + 150);
        }
    }
}

std::vector<std::string> BoxMessages(const RecordingUi& ui)
{
    std::vector<std::string> out;
    for (const auto& box : ui.boxes) out.push_back(box.message);
    return out;
}

std::vector<std::string> FailedSteps(const RecordingUi& ui)
{
    std::vector<std::string> out;
    for (const auto& f : ui.failures) out.push_back(f.step);
    return out;
}

struct SimScenario {
    const char* name;
    sim::SimOptions options;
    std::deque<int> answers;  // for the boxes, in order
    double timeScale;         // on a pty
    WriteOutcome outcome;
    int attempts;
    std::vector<std::int32_t> lamps;
    std::vector<std::string> boxes;
    std::vector<std::string> failedSteps;
};

void PrintTo(const SimScenario& sc, std::ostream* os) { *os << sc.name; }

sim::SimOptions Options(std::function<void(sim::SimOptions&)> change)
{
    sim::SimOptions options;
    change(options);
    return options;
}

const SimScenario kSimScenarios[] = {
    {"GoodRadio", sim::SimOptions(), {}, 1.0, WriteOutcome::Written, 1, {LampBusy, LampReady}, {kOkBox}, {}},
    {"AnswersOnlyAt4800",
     Options([](auto& o) { o.syncRates = {4800}; }),
     {},
     0.2,
     WriteOutcome::Written,
     1,
     {LampBusy, LampReady},
     {kOkBox},
     {}},
    {"NoiseBeforeHandshake",
     Options([](auto& o) { o.noise = 40; }),
     {},
     1.0,
     WriteOutcome::Written,
     1,
     {LampBusy, LampReady},
     {kOkBox},
     {}},
    {"WrongE6ThenCancel",
     Options([](auto& o) { o.badE6 = 0x21; }),
     {kResultCancel},
     1.0,
     WriteOutcome::GaveUp,
     1,
     {LampBusy, LampFailed, LampReady},
     {kProblemBox},
     {"BootHandshake"}},
    {"NakAtBlock5ThenOk",
     Options([](auto& o) {
         o.nakBlock = 5;
         o.sessions = 2;
     }),
     {kResultOk},
     1.0,
     WriteOutcome::Written,
     2,
     {LampBusy, LampFailed, LampBusy, LampReady},
     {kProblemBox, kOkBox},
     {"ProgramImage"}},
    {"CablePulledThenCancel",
     Options([](auto& o) { o.unplugAfterBlock = 3; }),
     {kResultCancel},
     1.0,
     WriteOutcome::GaveUp,
     1,
     {LampBusy, LampFailed, LampReady},
     {kProblemBox},
     {"ProgramImage"}},
    {"CablePulledThenPluggedInAgain",
     Options([](auto& o) {
         o.unplugAfterBlock = 3;
         o.sessions = 2;
     }),
     {kResultOk},
     1.0,
     WriteOutcome::Written,
     2,
     {LampBusy, LampFailed, LampBusy, LampReady},
     {kProblemBox, kOkBox},
     {"ProgramImage"}},
    {"NoRadio",
     Options([](auto& o) { o.silent = true; }),
     {kResultCancel},
     0.02,
     WriteOutcome::GaveUp,
     1,
     {LampBusy, LampFailed, LampReady},
     {kProblemBox},
     {"BootHandshake"}},
    {"OkBoxClosedFromTitleBar",
     sim::SimOptions(),
     {kResultCancel, kResultCancel},
     1.0,
     WriteOutcome::GaveUp,
     1,
     {LampBusy, LampReady, LampFailed, LampReady},
     {kOkBox, kProblemBox},
     {"Ok ?"}},
    {"Slow40AnsweredInThirdTry",
     Options([](auto& o) { o.slow40Seconds = 14; }),
     {},
     0.2,
     WriteOutcome::Written,
     1,
     {LampBusy, LampReady},
     {kOkBox},
     {}},
    {"Refused4DThenCancel",
     Options([](auto& o) {
         o.ackError = std::pair<std::uint8_t, std::uint8_t>{0x4D, 0x21};
     }),
     {kResultCancel},
     1.0,
     WriteOutcome::GaveUp,
     1,
     {LampBusy, LampFailed, LampReady},
     {kProblemBox},
     {"Exchange4D"}},
};

class SimWrite : public testing::TestWithParam<SimScenario> {};

TEST_P(SimWrite, EndsAsExpected)
{
    const SimScenario& sc = GetParam();
    WriteRig rig(sc.timeScale);
    // The enciphered form: a retry that did not decipher from key position 0
    // again would send another image.
    const test::Firmware fw = test::MakeFirmware(kSmallImage, 7);
    rig.UseFile("QP318_V0001.SFL", EncipherFileText(fw.text, "QP318_V0001.SFL"));
    rig.ui.answers = sc.answers;

    const std::unique_ptr<sim::Radio> radio = rig.StartRadio(sc.options);
    ASSERT_TRUE(radio);
    EXPECT_EQ(rig.Run(), sc.outcome);
    ExpectEndedCleanly(rig);
    radio->RequestStop();
    radio->WaitDone(std::chrono::seconds(5));
    const sim::SimReport report = radio->Report();

    EXPECT_EQ(rig.result.attempts, sc.attempts);
    EXPECT_EQ(rig.ui.progressWindowsShown, sc.attempts);
    EXPECT_EQ(rig.ui.lamps, sc.lamps);
    EXPECT_EQ(BoxMessages(rig.ui), sc.boxes);
    ExpectBoxesPlaced(rig.ui);
    EXPECT_EQ(FailedSteps(rig.ui), sc.failedSteps);
    // Every attempt begins with the handshake's 500 ms; 5000 ms from 0x40 on.
    int handshakes = 0;
    for (std::size_t i = 0; i < rig.host.intervals.size(); ++i) {
        if (rig.host.intervals[i] == kHandshakeTimeoutMs) {
            ++handshakes;
        } else {
            EXPECT_EQ(rig.host.intervals[i], kTransferTimeoutMs);
        }
        if (i > 0) {
            EXPECT_NE(rig.host.intervals[i], rig.host.intervals[i - 1]);
        }
    }
    EXPECT_EQ(handshakes, sc.attempts);
    // Every time-out came exactly when its interval had run out.
    if (rig.line->Virtual()) {
        for (const test::RecordingHost::Tick& tick : rig.host.ticks) {
            EXPECT_EQ(tick.after, std::chrono::milliseconds(tick.interval));
        }
    }
    ASSERT_FALSE(rig.ui.texts.empty());
    EXPECT_EQ(rig.ui.texts.front(), kTextNowWriting);

    const Bytes flash = radio->Flash();
    if (sc.outcome == WriteOutcome::Written || sc.boxes.front() == kOkBox) {
        EXPECT_TRUE(flash == fw.image);
        EXPECT_EQ(report.blocks, fw.lastBlock + 1);
        EXPECT_TRUE(report.endBlockSeen);
        ASSERT_GE(report.commands.size(), kGoodCommands.size());
        EXPECT_EQ(
            Bytes(report.commands.end() - static_cast<std::ptrdiff_t>(kGoodCommands.size()), report.commands.end()),
            kGoodCommands);
        EXPECT_EQ(rig.state.PcSumText, FormatPcSum(fw.sum));
        EXPECT_EQ(rig.state.ChipSumText,
                  FormatChipSum(static_cast<std::uint8_t>(fw.sum >> 24), static_cast<std::uint8_t>(fw.sum >> 16),
                                static_cast<std::uint8_t>(fw.sum >> 8), static_cast<std::uint8_t>(fw.sum)));
        const std::string shown = test::SumsText(fw.sum, fw.sum) + kTextCompleted;
        EXPECT_NE(std::find(rig.ui.texts.begin(), rig.ui.texts.end(), shown), rig.ui.texts.end());
    }
    if (sc.outcome == WriteOutcome::Written) {
        EXPECT_EQ(rig.ui.texts.back(), test::SumsText(fw.sum, fw.sum) + kTextCompleted);
    } else {
        EXPECT_EQ(rig.ui.texts.back(), kTextFailed);
        EXPECT_EQ(rig.ui.failures.back().step, sc.failedSteps.back());
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, SimWrite, testing::ValuesIn(kSimScenarios),
                         [](const testing::TestParamInfo<SimScenario>& p) { return std::string(p.param.name); });

// What over-the-line details the table does not show, and on a virtual
// line the write's times, exactly.
class SimWriteDetail : public testing::Test {
protected:
    sim::SimReport RunAgainst(sim::SimOptions options, const test::Firmware& fw)
    {
        rig_.UseFile("fw.mot", fw.text);
        const std::unique_ptr<sim::Radio> radio = rig_.StartRadio(options);
        if (!radio) return {};
        rig_.link.SetTrace(&timeline_);
        rig_.Run();
        rig_.link.SetTrace(nullptr);
        radio->RequestStop();
        radio->WaitDone(std::chrono::seconds(5));
        return radio->Report();
    }

    // When the writer sent these chunks, from the first synchronisation byte.
    std::vector<Clock::Duration> SentAfterFirstSync(std::uint8_t first) const
    {
        std::vector<Clock::Duration> times;
        const auto start = timeline_.FirstSent(kSyncByte);
        if (!start) return times;
        for (const Clock::TimePoint at : timeline_.SentAt(first)) times.push_back(at - *start);
        return times;
    }

    WriteRig rig_{0.2};
    test::Timeline timeline_{rig_.line->Time()};
};

// Nothing but the protocol's pauses: 10 ms before the synchronisation byte,
// 50 ms before the link is opened at 38400 bit/s, 500 ms before the wait
// for the answer to 0x40; everything else is answered at once.
TEST_F(SimWriteDetail, AGoodWriteTakesItsPausesAndNothingElse)
{
    const Clock::TimePoint start = rig_.host.Now();
    RunAgainst(sim::SimOptions{}, test::MakeFirmware(kSmallImage));
    ASSERT_EQ(rig_.result.outcome, WriteOutcome::Written);
    EXPECT_EQ(rig_.host.sleeps, (std::vector<int>{10, 50, 500}));
    if (!rig_.line->Virtual()) return;
    EXPECT_EQ(rig_.host.Now() - start, 10ms + 50ms + 500ms);
    EXPECT_EQ(SentAfterFirstSync(kSyncByte), (std::vector<Clock::Duration>{0ms}));
    EXPECT_EQ(SentAfterFirstSync(kAck), (std::vector<Clock::Duration>{50ms}));  // at 38400 bit/s
    EXPECT_EQ(SentAfterFirstSync(kCmdStatus),
              (std::vector<Clock::Duration>{550ms, 550ms}));  // before and after the blocks
    EXPECT_TRUE(rig_.host.ticks.empty());
}

TEST_F(SimWriteDetail, AnswerOnlyAt4800IsFoundAfterTwentyTriesAt9600)
{
    const sim::SimReport report = RunAgainst(Options([](auto& o) { o.syncRates = {4800}; }), test::MakeFirmware(256));
    EXPECT_EQ(rig_.result.outcome, WriteOutcome::Written);
    EXPECT_EQ(rig_.host.SleepsOf(10), 21);  // 20 tries at 9600, the first at 4800 is answered
    EXPECT_EQ(rig_.host.SleepsOf(50), 2);   // the switch to 4800 and the one to 38400
    ASSERT_GE(report.ratesSeen.size(), 3u);
    EXPECT_EQ(report.ratesSeen.front(), 9600);
    EXPECT_NE(std::find(report.ratesSeen.begin(), report.ratesSeen.end(), 4800), report.ratesSeen.end());
    EXPECT_EQ(report.ratesSeen.back(), 38400);
    if (!rig_.line->Virtual()) return;
    // Twenty tries of 510 ms, 50 ms for the switch, and the first try at 4800.
    std::vector<Clock::Duration> expected;
    for (int i = 0; i < kSyncTriesPerPass; ++i) expected.push_back(i * kUnansweredTry);
    expected.push_back(kSyncTriesPerPass * kUnansweredTry + 50ms);
    EXPECT_EQ(SentAfterFirstSync(kSyncByte), expected);
    EXPECT_EQ(SentAfterFirstSync(kHandshakeByte), (std::vector<Clock::Duration>{expected.back()}));
}

// Sixty tries of 510 ms and two switches of 50 ms: the "Problem on COM port"
// box comes 30.7 s after WRITE.
TEST_F(SimWriteDetail, NoRadioTriesSixtyTimesAtThreeRates)
{
    rig_.SetTimeScale(0.02);
    Clock::TimePoint asked{};
    rig_.ui.onAsk = [&](const RecordingUi::Box&) { asked = rig_.host.Now(); };
    const Clock::TimePoint start = rig_.host.Now();
    const sim::SimReport report = RunAgainst(Options([](auto& o) { o.silent = true; }), test::MakeFirmware(256));
    EXPECT_EQ(rig_.result.outcome, WriteOutcome::GaveUp);
    EXPECT_EQ(rig_.host.SleepsOf(10), 60);
    EXPECT_EQ(rig_.host.SleepsOf(50), 2);
    EXPECT_EQ(report.ratesSeen, (std::vector<int>{9600, 4800, 2400}));
    EXPECT_EQ(rig_.ui.texts, (std::vector<std::string>{kTextNowWriting, kTextFailed}));
    if (!rig_.line->Virtual()) return;
    EXPECT_EQ(asked - start, 3 * kSyncTriesPerPass * kUnansweredTry + 2 * 50ms);
    std::vector<Clock::Duration> expected;
    for (int pass = 0; pass < 3; ++pass) {
        for (int i = 0; i < kSyncTriesPerPass; ++i) {
            expected.push_back(pass * (kSyncTriesPerPass * kUnansweredTry + 50ms) + i * kUnansweredTry);
        }
    }
    EXPECT_EQ(SentAfterFirstSync(kSyncByte), expected);
    ASSERT_EQ(rig_.host.ticks.size(), 60u);
    for (const auto& tick : rig_.host.ticks) EXPECT_EQ(tick.after, 500ms);
}

// Ten waits of 5000 ms, each after a pause of 500 ms: an answer 14 s after
// 0x40 comes in the third.
TEST_F(SimWriteDetail, Slow40IsAnsweredInItsThirdWait)
{
    RunAgainst(Options([](auto& o) { o.slow40Seconds = 14; }), test::MakeFirmware(256));
    EXPECT_EQ(rig_.result.outcome, WriteOutcome::Written);
    EXPECT_EQ(rig_.host.SleepsOf(500), 3);
    if (!rig_.line->Virtual()) return;
    const auto sent40 = timeline_.FirstSent(kCmd40);
    const auto sent4F = timeline_.FirstSent(kCmdStatus);
    ASSERT_TRUE(sent40 && sent4F);
    EXPECT_EQ(*sent4F - *sent40, 14s);
    EXPECT_EQ(rig_.host.ticks.size(), 2u);
    for (const auto& tick : rig_.host.ticks) EXPECT_EQ(tick.after, 5000ms);
}

TEST_F(SimWriteDetail, CablePulledTellsThePortsError)
{
    RunAgainst(Options([](auto& o) { o.unplugAfterBlock = 2; }), test::MakeFirmware(kSmallImage));
    ASSERT_EQ(rig_.ui.failures.size(), 1u);
    EXPECT_EQ(rig_.ui.failures[0].step, "ProgramImage");
    EXPECT_NE(rig_.ui.failures[0].detail.find("port failed"), std::string::npos) << rig_.ui.failures[0].detail;
}

// The radio's sum shown after a write is that write's own: a read-back that
// gets no answer must not leave an earlier write's sum beside the new one.
TEST_F(SimWriteDetail, ALostSumReadBackShowsNoEarlierSum)
{
    const test::Firmware fw = test::MakeFirmware(256);
    RunAgainst(sim::SimOptions{}, fw);
    ASSERT_EQ(rig_.result.outcome, WriteOutcome::Written);
    ASSERT_NE(rig_.state.ChipSumText.find("(CPU)"), std::string::npos);

    RunAgainst(Options([](auto& o) { o.loseReply = 0x4B; }), fw);
    EXPECT_EQ(rig_.result.outcome, WriteOutcome::Written);
    EXPECT_EQ(rig_.state.ChipSumText, "");
    ASSERT_FALSE(rig_.ui.texts.empty());
    EXPECT_EQ(rig_.ui.texts.back().find("(CPU)"), std::string::npos) << rig_.ui.texts.back();
    // The read-back waited its 5000 ms for the answer, not a moment more.
    if (rig_.line->Virtual()) {
        ASSERT_FALSE(rig_.host.ticks.empty());
        EXPECT_EQ(rig_.host.ticks.back().interval, kTransferTimeoutMs);
        EXPECT_EQ(rig_.host.ticks.back().after, 5000ms);
    }
}

// The reply time-out in force at every send (and so for the wait after it):
// 500 ms up to and including the confirmation at 38400 bit/s, 5000 ms from
// 0x40 on.
TEST_F(SimWriteDetail, TheHandshakeTimeoutHoldsThroughConfirmBitRate)
{
    struct IntervalAtSend : ByteTrace {
        explicit IntervalAtSend(const Host& h) : host(h) {}
        void OnSent(const std::uint8_t* data, std::size_t, std::uint32_t rate) override
        {
            sends.push_back({data[0], rate, host.TimerComInterval()});
        }
        void OnReceived(const std::uint8_t*, std::size_t, std::uint32_t) override {}
        struct Send {
            std::uint8_t first;
            std::uint32_t rate;
            int interval;
        };
        const Host& host;
        std::vector<Send> sends;
    };
    WriteRig rig(0.2);
    IntervalAtSend trace(rig.host);
    rig.UseFile("fw.mot", test::MakeFirmware(256).text);
    const std::unique_ptr<sim::Radio> radio = rig.StartRadio({});
    ASSERT_TRUE(radio);
    rig.link.SetTrace(&trace);
    ASSERT_EQ(rig.Run(), WriteOutcome::Written);

    bool confirmed = false;
    bool transfer = false;
    for (const auto& send : trace.sends) {
        transfer = transfer || send.first == kCmd40;
        EXPECT_EQ(send.interval, transfer ? kTransferTimeoutMs : kHandshakeTimeoutMs)
            << HexByte(send.first) << " at " << send.rate;
        if (send.first == kAck && send.rate == static_cast<std::uint32_t>(kFastRate)) {
            confirmed = true;
            EXPECT_FALSE(transfer);
        }
    }
    EXPECT_TRUE(confirmed && transfer);
}

// The port fails right after a good handshake, so that 0x27 cannot go out:
// the handshake's StopFlag is no Cancel, so this is an ordinary failed
// attempt, and OK in the box tries again.
TEST(FailedSendAfterTheHandshake, IsAFailedAttemptAndOkTriesAgain)
{
    struct CloseAfterE6 : ByteTrace {
        explicit CloseAfterE6(BootLink& l) : link(l) {}
        void OnSent(const std::uint8_t*, std::size_t, std::uint32_t) override {}
        void OnReceived(const std::uint8_t* data, std::size_t count, std::uint32_t) override
        {
            if (!done && count == 1 && data[0] == kHandshakeAnswer) {
                done = true;
                link.RsDrv()->Close();  // the writer's port goes dead under the handshake
            }
        }
        BootLink& link;
        bool done = false;
    };
    WriteRig rig;
    const test::Firmware fw = test::MakeFirmware(300);
    rig.UseFile("fw.mot", fw.text);
    CloseAfterE6 closer(rig.link);
    rig.link.SetTrace(&closer);
    test::ScriptedPeer peer;
    ASSERT_TRUE(peer.Start(*rig.line));
    rig.ui.answers = {kResultOk};  // "Problem on COM port": try again

    EXPECT_EQ(rig.Run(), WriteOutcome::Written);
    peer.Stop();
    EXPECT_EQ(FailedSteps(rig.ui), (std::vector<std::string>{"RunInquiries"}));
    EXPECT_EQ(BoxMessages(rig.ui), (std::vector<std::string>{kProblemBox, kOkBox}));
    EXPECT_EQ(rig.ui.lamps, (std::vector<std::int32_t>{LampBusy, LampFailed, LampBusy, LampReady}));
    EXPECT_NE(std::find(rig.ui.texts.begin(), rig.ui.texts.end(), kTextFailed), rig.ui.texts.end());
    EXPECT_EQ(rig.result.attempts, 2);
    EXPECT_TRUE(peer.Flash() == fw.image);
    ExpectEndedCleanly(rig);
}

// Whatever happens while the "Problem on COM port" box is open, the write
// ends through its one end: the window enabled, the progress window gone,
// the lamp set, the port free.
struct BoxScenario {
    const char* name;
    std::function<void(ProgramState&)> whileAsked;  // during the first box, which is answered OK
    WriteOutcome outcome;
    std::vector<std::int32_t> lamps;
};

void PrintTo(const BoxScenario& sc, std::ostream* os) { *os << sc.name; }

const BoxScenario kBoxScenarios[] = {
    // A stop left in force is no reason to skip the next attempt.
    {"StopFlagLeftSet",
     [](ProgramState& st) { st.StopFlag = true; },
     WriteOutcome::Written,
     {LampBusy, LampFailed, LampBusy, LampReady}},
    // A Cancel that came meanwhile ends the write: the radio is half-written.
    {"CancelMeanwhile", [](ProgramState& st) { RequestCancel(st); }, WriteOutcome::Stopped, {LampBusy, LampFailed}},
};

class ProblemBoxWrite : public testing::TestWithParam<BoxScenario> {};

TEST_P(ProblemBoxWrite, EndsThroughTheOneEnd)
{
    WriteRig rig;
    const test::Firmware fw = test::MakeFirmware(kSmallImage);
    rig.UseFile("fw.mot", fw.text);
    sim::SimOptions options;
    options.nakBlock = 5;
    options.sessions = 2;
    const std::unique_ptr<sim::Radio> radio = rig.StartRadio(options);
    ASSERT_TRUE(radio);
    rig.ui.answers = {kResultOk, kResultOk};
    bool asked = false;
    rig.ui.onAsk = [&](const RecordingUi::Box& box) {
        if (box.message == kProblemBox && !asked) GetParam().whileAsked(rig.state);
        asked = true;
    };
    EXPECT_EQ(rig.Run(), GetParam().outcome);
    radio->RequestStop();
    radio->WaitDone(std::chrono::seconds(5));
    EXPECT_EQ(rig.ui.lamps, GetParam().lamps);
    ExpectEndedCleanly(rig, GetParam().lamps.back());
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ProblemBoxWrite, testing::ValuesIn(kBoxScenarios),
                         [](const testing::TestParamInfo<BoxScenario>& p) { return std::string(p.param.name); });

TEST(FullImageWrite, EveryBlockOfA512KiBImage)
{
    WriteRig rig;
    const test::Firmware fw = test::MakeFirmware(0x80000, 3);
    rig.UseFile("QP318_V0002.SFL", EncipherFileText(fw.text, "QP318_V0002.SFL"));
    const std::unique_ptr<sim::Radio> radio = rig.StartRadio({});
    ASSERT_TRUE(radio);
    EXPECT_EQ(rig.Run(), WriteOutcome::Written);
    radio->WaitDone(std::chrono::seconds(10));
    EXPECT_EQ(radio->Report().blocks, 4096);
    EXPECT_TRUE(radio->Flash() == fw.image);
    EXPECT_EQ(rig.ui.progressMaximum, 4095);
    EXPECT_EQ(rig.ui.progressPosition, 4095);
    ExpectEndedCleanly(rig);
}

// Scenarios that need a radio that answers as a test says.
struct PeerScenario {
    const char* name;
    std::uint8_t command;  // the command whose answer is scripted
    Bytes answer;          // empty: no answer
    WriteOutcome outcome;
    std::int32_t failedResult;  // the failing step's result, when it fails
};

void PrintTo(const PeerScenario& sc, std::ostream* os) { *os << sc.name; }

const PeerScenario kAckScenarios[] = {
    {"Ack06", 0x10, {0x06}, WriteOutcome::Written, 0},
    {"Refused90Code21", 0x10, {0x90, 0x21}, WriteOutcome::GaveUp, 0x21},
    {"Refused90NoCode", 0x10, {0x90}, WriteOutcome::GaveUp, 1},
    {"Refused90Code00GoesOn", 0x10, {0x90, 0x00}, WriteOutcome::Written, 0},
    {"NoReplyGoesOn", 0x10, {}, WriteOutcome::Written, 0},
};

class AckRuleWrite : public testing::TestWithParam<PeerScenario> {};

TEST_P(AckRuleWrite, DecidesWhetherTheWriteGoesOn)
{
    const PeerScenario& sc = GetParam();
    WriteRig rig(0.5);
    const test::Firmware fw = test::MakeFirmware(300);
    rig.UseFile("fw.mot", fw.text);
    test::ScriptedPeer peer;
    peer.SetScript([&](const Bytes& frame, int) -> std::optional<Bytes> {
        if (frame[0] == sc.command) return sc.answer;
        return std::nullopt;
    });
    ASSERT_TRUE(peer.Start(*rig.line));
    EXPECT_EQ(rig.Run(), sc.outcome);
    ExpectEndedCleanly(rig);
    peer.Stop();

    const Bytes commands = peer.Commands();
    if (sc.outcome == WriteOutcome::Written) {
        EXPECT_EQ(commands, (Bytes{0x00, 0x55, 0x27, 0x29, 0x10, 0x11, 0x3F, 0x06, 0x40, 0x4F, 0x4D, 0x43, 0x50, 0x50,
                                   0x4F, 0x4B}));  // blocks, then the end block
        EXPECT_TRUE(peer.Flash() == fw.image);
        EXPECT_TRUE(rig.ui.failures.empty());
    } else {
        EXPECT_EQ(commands, (Bytes{0x00, 0x55, 0x27, 0x29, 0x10}));  // nothing after the refused frame
        ASSERT_EQ(rig.ui.failures.size(), 1u);
        EXPECT_EQ(rig.ui.failures[0].step, "Exchange10");
        EXPECT_EQ(rig.ui.failures[0].result, sc.failedResult);
        EXPECT_EQ(rig.ui.lamps, (std::vector<std::int32_t>{LampBusy, LampFailed, LampReady}));
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, AckRuleWrite, testing::ValuesIn(kAckScenarios),
                         [](const testing::TestParamInfo<PeerScenario>& p) { return std::string(p.param.name); });

// Cancel, pressed while the write waits: a quiet end before the first
// block; after it, the yellow lamp and the request to write again. The
// write ends at the poll of the press: on a virtual line, at the very time.
class CancelWrite : public testing::Test {
protected:
    // Presses Cancel at the first dispatch for which `now` is true.
    void PressWhen(WriteRig& rig, std::function<bool()> now)
    {
        rig.host.inner.SetProcessMessagesHook([this, &rig, now = std::move(now)] {
            if (pressedAt_ || !now()) return;
            pressedAt_ = rig.host.Now();
            RequestCancel(rig.state);
        });
    }
    void ExpectEndedAtThePress(WriteRig& rig) const
    {
        ASSERT_TRUE(pressedAt_) << "never pressed";
        if (rig.line->Virtual()) {
            EXPECT_EQ(rig.host.Now(), *pressedAt_);
        }
    }

    void ExpectQuietEnd(WriteRig& rig)
    {
        EXPECT_EQ(rig.result.outcome, WriteOutcome::Stopped);
        EXPECT_EQ(rig.ui.lamps, (std::vector<std::int32_t>{LampBusy, LampReady}));
        EXPECT_TRUE(rig.ui.boxes.empty());
        EXPECT_TRUE(rig.ui.failures.empty());
        EXPECT_EQ(rig.ui.texts, (std::vector<std::string>{kTextNowWriting}));
        ExpectEndedCleanly(rig);
    }
    void ExpectHalfWrittenEnd(WriteRig& rig)
    {
        EXPECT_EQ(rig.result.outcome, WriteOutcome::Stopped);
        EXPECT_EQ(rig.ui.lamps, (std::vector<std::int32_t>{LampBusy, LampFailed}));
        EXPECT_TRUE(rig.ui.boxes.empty());
        EXPECT_TRUE(rig.ui.failures.empty());
        EXPECT_EQ(rig.ui.texts, (std::vector<std::string>{kTextNowWriting, kTextCancelledUnfinished}));
        ExpectEndedCleanly(rig, LampFailed);
    }

    std::optional<Clock::TimePoint> pressedAt_;
};

TEST_F(CancelWrite, DuringTheHandshake)
{
    WriteRig rig;
    rig.UseFile("fw.mot", test::MakeFirmware(300).text);
    test::ScriptedPeer peer;
    peer.SetScript([](const Bytes&, int) -> std::optional<Bytes> { return Bytes{}; });  // a radio that never answers
    ASSERT_TRUE(peer.Start(*rig.line));
    long dispatches = 0;
    PressWhen(rig, [&] { return ++dispatches == 25; });
    rig.Run();
    ExpectQuietEnd(rig);
    ExpectEndedAtThePress(rig);
    peer.Stop();
    for (const Bytes& frame : peer.Frames()) EXPECT_EQ(frame, Bytes{0x00});
}

TEST_F(CancelWrite, WhileBlock10AwaitsItsAnswer)
{
    WriteRig rig;
    rig.UseFile("fw.mot", test::MakeFirmware(kSmallImage).text);
    test::ScriptedPeer peer;
    peer.SetScript([](const Bytes& frame, int) -> std::optional<Bytes> {
        if (frame.size() == 134 && frame[3] == 0x05 && frame[4] == 0x00) return Bytes{};  // block 10: no answer yet
        return std::nullopt;
    });
    ASSERT_TRUE(peer.Start(*rig.line));
    PressWhen(rig, [&] { return rig.ui.progressPosition == 10; });
    rig.Run();
    ExpectHalfWrittenEnd(rig);
    ExpectEndedAtThePress(rig);
    peer.Stop();
    EXPECT_EQ(peer.Blocks(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_FALSE(peer.EndBlockSeen());
    EXPECT_EQ(peer.Frames().back().size(), 134u);  // nothing after block 10
}

TEST(FileErrors, ABadFileSendsNothing)
{
    WriteRig rig;
    rig.UseFile("bad.mot", "header\nS00600004844521B\nS1130000ZZ0102030405060708090A0B0C0D0E0F00\n");
    test::ScriptedPeer peer;
    ASSERT_TRUE(peer.Start(*rig.line));
    EXPECT_EQ(rig.Run(), WriteOutcome::FileError);
    peer.Stop();
    EXPECT_TRUE(peer.Frames().empty());
    ASSERT_EQ(rig.ui.errors.size(), 1u);
    EXPECT_NE(rig.ui.errors[0].find("bad.mot"), std::string::npos) << rig.ui.errors[0];
    EXPECT_EQ(rig.result.attempts, 1);  // started, and ended reading the file
    EXPECT_TRUE(rig.result.NothingSent());
    EXPECT_EQ(rig.ui.progressWindowsShown, 0);
    EXPECT_TRUE(rig.ui.boxes.empty());
    EXPECT_EQ(rig.ui.events.front(), "disable");
    EXPECT_EQ(rig.ui.events.back(), "error");
    ExpectEndedCleanly(rig);
}

TEST(FileErrors, AFileThatGoesBadDuringTheAttemptEndsItWithoutABlock)
{
    WriteRig rig;
    rig.UseFile("fw.mot", test::MakeFirmware(300).text);
    const std::string path = rig.state.SelectedFile;
    test::ScriptedPeer peer;
    peer.SetScript([&](const Bytes& frame, int) -> std::optional<Bytes> {
        if (frame[0] == 0x43) std::ofstream(path, std::ios::trunc) << "S00600004844521B\nS1xx\n";
        return std::nullopt;
    });
    ASSERT_TRUE(peer.Start(*rig.line));
    EXPECT_EQ(rig.Run(), WriteOutcome::FileErrorInTransfer);
    peer.Stop();
    EXPECT_TRUE(peer.Blocks().empty());
    EXPECT_EQ(rig.ui.errors.size(), 1u);
    EXPECT_TRUE(rig.ui.boxes.empty());
    ExpectEndedCleanly(rig);
}

}  // namespace
}  // namespace ktrb
