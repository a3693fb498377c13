// The fault matrix: every fault of the simulated radio at the points of the
// write where it applies, each also with Cancel pressed while the write waits
// there, for both ways the reply wait pauses. On the test program's line: a
// cable in memory in virtual time (radio_fault_matrix_test, every system) or
// the real driver on a pty in real time (e2e_fault_matrix_test). For every
// row: the outcome the write's rules give, the port closed, no byte sent
// after a Cancel, every reply wait over within one poll of its interval, no
// more tries than the handshake and 0x40 allow, and then a write against a
// good radio that programs the exact image. In virtual time, exactly: every
// time-out comes when its interval has run out, the handshake makes the
// tries the fault calls for, and a Cancel ends the write at its press.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "radio/BootLink.h"
#include "radio/Exchanges.h"
#include "radio/ProgramImage.h"
#include "radio/WriteFirmware.h"
#include "support/Firmware.h"
#include "support/RecordingUi.h"
#include "support/WriteRig.h"

namespace ktrb {

// Names the way in test listings; GoogleTest looks for PrintTo beside IdlePoll.
static void PrintTo(IdlePoll way, std::ostream* os)
{
    *os << (way == IdlePoll::Sleep ? "Sleeping" : "WaitingForInput");
}

namespace {

using test::RecordingUi;

constexpr std::uint32_t kImageBytes = 128 * 2 + 40;  // blocks 0, 1 and 2, the last partly filled
constexpr int kLastBlock = 2;
// The time scales on a pty. Where the radio answers, its answer must come
// within the scaled interval however busy the machine: 500 ms become 100 ms.
// Where it never does, only the write's own pace counts.
constexpr double kPtyScale = 0.2;
constexpr double kSilentPtyScale = 0.02;
constexpr double kCancelScale = kPtyScale;     // Cancel rows
constexpr double kFollowingScale = kPtyScale;  // the write against a good radio afterwards
constexpr int kMaxSyncTries = 60;              // twenty at each of three rates

// A chunk the writer sends: the point of the write where a fault applies
// and where Cancel is pressed.
struct Point {
    const char* name;
    std::uint8_t first;        // first byte of the chunk
    std::size_t size;          // its length
    int block = -1;            // for programming blocks, the block number
    bool programming = false;  // the radio has had a programming block by then
};

const Point kSync{"sync", 0x00, 1};
const Point kHello{"handshake", 0x55, 1};
const Point kInquiry27{"inquiry27", 0x27, 1};
const Point kInquiry29{"inquiry29", 0x29, 1};
const Point kSelect10{"select10", 0x10, 7};
const Point kSelect11{"select11", 0x11, 4};
const Point kRate3F{"rate3F", 0x3F, 10};
const Point kConfirm{"confirm06", 0x06, 1};
const Point kCommand40{"command40", 0x40, 1};
const Point kStatus4F{"status4F", 0x4F, 1};
const Point kCommand4D{"command4D", 0x4D, 1};
const Point kCommand43{"command43", 0x43, 1};
const Point kEnd{"endBlock", 0x50, 6, -1, true};
const Point kSum{"sum4B", 0x4B, 1, -1, true};
Point Block(int n) { return {n == 0 ? "block0" : n == kLastBlock ? "lastBlock" : "middleBlock", 0x50, 134, n, true}; }

// Sees the writer's chunks and notes when the point has gone out.
class PointWatch : public ByteTrace {
public:
    explicit PointWatch(Point point) : point_(point) {}
    void OnSent(const std::uint8_t* data, std::size_t count, std::uint32_t) override
    {
        bytesSent += count;
        if (count == 1 && data[0] == kSyncByte) ++syncsSent;
        if (count != point_.size || data[0] != point_.first) return;
        if (point_.block >= 0) {
            const std::uint32_t address = (std::uint32_t{data[1]} << 24) | (std::uint32_t{data[2]} << 16) |
                                          (std::uint32_t{data[3]} << 8) | data[4];
            if (address != static_cast<std::uint32_t>(point_.block) * 128) return;
        }
        reached = true;
    }
    void OnReceived(const std::uint8_t*, std::size_t, std::uint32_t) override {}
    bool reached = false;
    int syncsSent = 0;
    std::size_t bytesSent = 0;

private:
    Point point_;
};

enum class Expect { Written, WrittenWithoutChipSum, Fails };

struct FaultRow {
    const char* name;
    std::function<void(sim::SimOptions&)> fault;
    Point point;       // where the fault applies
    double timeScale;  // on a pty
    Expect expect;
    const char* failedStep = "";  // the step that fails, for Expect::Fails
    // The point's answer arrives while the write pauses without dispatching
    // events (0x40's pause): Cancel cannot act there, the row ends as without it.
    bool cancelComesTooLate = false;
    int syncTries = 1;  // synchronisation bytes the write sends without Cancel
};

void PrintTo(const FaultRow& row, std::ostream* os) { *os << row.name; }

using Code = std::pair<std::uint8_t, std::uint8_t>;

const FaultRow kRows[] = {
    // The handshake.
    {"Silent", [](auto& o) { o.silent = true; }, kSync, kSilentPtyScale, Expect::Fails, "BootHandshake", false,
     kMaxSyncTries},
    {"SyncOnlyAt2400", [](auto& o) { o.syncRates = {2400}; }, kSync, kPtyScale, Expect::Written, "", false, 41},
    {"SyncOnlyAtAnotherRate", [](auto& o) { o.syncRates = {19200}; }, kSync, kSilentPtyScale, Expect::Fails,
     "BootHandshake", false, kMaxSyncTries},
    {"Noise", [](auto& o) { o.noise = 300; }, kSync, kPtyScale, Expect::Written},
    {"LostSyncAnswer", [](auto& o) { o.loseReply = 0x00; }, kSync, kPtyScale, Expect::Written, "", false, 2},
    {"BadE6", [](auto& o) { o.badE6 = 0xE7; }, kHello, kPtyScale, Expect::Fails, "BootHandshake"},
    {"LostE6", [](auto& o) { o.loseReply = 0x55; }, kHello, kPtyScale, Expect::Fails, "BootHandshake"},
    // The inquiries.
    {"Lost27Answer", [](auto& o) { o.loseReply = 0x27; }, kInquiry27, kPtyScale, Expect::Fails, "RunInquiries"},
    {"Lost29Answer", [](auto& o) { o.loseReply = 0x29; }, kInquiry29, kPtyScale, Expect::Fails, "RunInquiries"},
    // The selections: refused, refused with code 0, or unanswered (the write goes on).
    {"Refused10",
     [](auto& o) {
         o.ackError = Code{0x10, 0x21};
     },
     kSelect10, kPtyScale, Expect::Fails, "Exchange10"},
    {"Refused10Code0",
     [](auto& o) {
         o.ackError = Code{0x10, 0x00};
     },
     kSelect10, kPtyScale, Expect::Written},
    {"Lost10Answer", [](auto& o) { o.loseReply = 0x10; }, kSelect10, kPtyScale, Expect::Written},
    {"Refused11",
     [](auto& o) {
         o.ackError = Code{0x11, 0x22};
     },
     kSelect11, kPtyScale, Expect::Fails, "Exchange11"},
    // The bit-rate switch.
    {"Refused3F",
     [](auto& o) {
         o.ackError = Code{0x3F, 0x24};
     },
     kRate3F, kPtyScale, Expect::Fails, "Exchange3F"},
    {"Lost3FAnswer", [](auto& o) { o.loseReply = 0x3F; }, kRate3F, kPtyScale, Expect::Written},
    {"LostConfirmation", [](auto& o) { o.loseReply = 0x06; }, kConfirm, kPtyScale, Expect::Written},
    // 0x40: refused, refused with code 0, slow (answered in its third wait), too slow.
    {"Refused40",
     [](auto& o) {
         o.ackError = Code{0x40, 0x80};
     },
     kCommand40, kPtyScale, Expect::Fails, "Exchange40", true},
    {"Refused40Code0",
     [](auto& o) {
         o.ackError = Code{0x40, 0x00};
     },
     kCommand40, kPtyScale, Expect::Written},
    {"Slow40", [](auto& o) { o.slow40Seconds = 14; }, kCommand40, kPtyScale, Expect::Written},
    {"Slow40BeyondTenWaits", [](auto& o) { o.slow40Seconds = 600; }, kCommand40, kPtyScale, Expect::Fails,
     "Exchange40"},
    // The status inquiry and the selections before programming.
    {"Lost4FAnswer", [](auto& o) { o.loseReply = 0x4F; }, kStatus4F, kPtyScale, Expect::Written},
    {"Refused4D",
     [](auto& o) {
         o.ackError = Code{0x4D, 0x21};
     },
     kCommand4D, kPtyScale, Expect::Fails, "Exchange4D"},
    {"Refused43",
     [](auto& o) {
         o.ackError = Code{0x43, 0x21};
     },
     kCommand43, kPtyScale, Expect::Fails, "Exchange43"},
    {"Lost43Answer", [](auto& o) { o.loseReply = 0x43; }, kCommand43, kPtyScale, Expect::Written},
    // The blocks: early, in the middle, the last.
    {"NakFirstBlock", [](auto& o) { o.nakBlock = 0; }, Block(0), kPtyScale, Expect::Fails, "ProgramImage"},
    {"NakMiddleBlock", [](auto& o) { o.nakBlock = 1; }, Block(1), kPtyScale, Expect::Fails, "ProgramImage"},
    {"NakLastBlock", [](auto& o) { o.nakBlock = kLastBlock; }, Block(kLastBlock), kPtyScale, Expect::Fails,
     "ProgramImage"},
    {"UnplugAfterFirstBlock", [](auto& o) { o.unplugAfterBlock = 0; }, Block(0), kPtyScale, Expect::Fails,
     "ProgramImage"},
    {"UnplugAfterMiddleBlock", [](auto& o) { o.unplugAfterBlock = 1; }, Block(1), kPtyScale, Expect::Fails,
     "ProgramImage"},
    {"UnplugAfterLastBlock", [](auto& o) { o.unplugAfterBlock = kLastBlock; }, Block(kLastBlock), kPtyScale,
     Expect::Fails, "ProgramImage"},
    // The end block and the sum read-back. Without the radio's sum the write
    // still ends as written; the chip's sum text keeps its previous value.
    {"LostEndBlockAnswer", [](auto& o) { o.loseReply = 0x50; }, kEnd, kPtyScale, Expect::Fails, "ProgramImage"},
    {"LostSumAnswer", [](auto& o) { o.loseReply = 0x4B; }, kSum, kPtyScale, Expect::WrittenWithoutChipSum},
};

const char* WayName(IdlePoll way) { return way == IdlePoll::Sleep ? "Sleeping" : "WaitingForInput"; }

// One writer on the test program's line, its time scaled by the row on a pty.
class FaultMatrix : public testing::TestWithParam<std::tuple<FaultRow, bool, IdlePoll>> {
protected:
    void SetUp() override
    {
        rig_.UseFile("QP318_V0001.mot", fw_.text);
        rig_.link.SetIdlePoll(std::get<2>(GetParam()));
    }

    const test::Firmware fw_ = test::MakeFirmware(kImageBytes, 11);
    test::WriteRig rig_;
};

TEST_P(FaultMatrix, EndsAsTheRulesSayAndAGoodRadioIsWrittenAfterwards)
{
    const FaultRow& row = std::get<0>(GetParam());
    const bool cancel = std::get<1>(GetParam());
    const bool exact = rig_.line->Virtual();
    sim::SimOptions options;
    row.fault(options);
    // With Cancel the replies take their line time, so that the write is
    // surely waiting at the point when Cancel comes.
    options.lineRate = cancel;
    rig_.SetTimeScale(cancel ? kCancelScale : row.timeScale);

    PointWatch watch(row.point);
    rig_.link.SetTrace(&watch);
    std::optional<Clock::TimePoint> pressedAt;
    std::size_t sentAtPress = 0;
    if (cancel) {
        // Cancel at every dispatch from the point on, as a user who keeps
        // pressing it until the window reacts.
        rig_.host.inner.SetProcessMessagesHook([&] {
            if (!watch.reached) return;
            if (!pressedAt) {
                pressedAt = rig_.host.Now();
                sentAtPress = watch.bytesSent;
            }
            RequestCancel(rig_.state);
        });
    }

    RecordingUi& ui = rig_.ui;  // answers "Problem on COM port" with Cancel
    WriteOutcome outcome = WriteOutcome::None;
    {
        const std::unique_ptr<sim::Radio> radio = rig_.StartRadio(options);
        ASSERT_TRUE(radio);
        outcome = rig_.Run();
        EXPECT_EQ(rig_.result.attempts, 1);
        EXPECT_TRUE(rig_.PortIsFree());
        if (pressedAt && exact) {
            EXPECT_EQ(rig_.host.Now(), *pressedAt) << "the write went on after Cancel";
        }
        radio->RequestStop();
        radio->WaitDone(std::chrono::seconds(5));
        const sim::SimReport report = radio->Report();
        if (outcome == WriteOutcome::Written) {
            EXPECT_TRUE(radio->Flash() == fw_.image);
        }
        // Every fault but the choice of sync rates reports that it fired.
        if (!cancel && options.syncRates == sim::SimOptions{}.syncRates) {
            EXPECT_FALSE(report.faultsHit.empty()) << "the fault never fired";
        }
    }
    EXPECT_TRUE(watch.reached) << "the write never reached " << row.point.name;
    EXPECT_TRUE(ui.mainWindowEnabled);
    EXPECT_FALSE(ui.progressWindowExists);
    ASSERT_FALSE(ui.lamps.empty());

    if (cancel) {
        EXPECT_EQ(pressedAt.has_value(), !row.cancelComesTooLate) << "dispatches after " << row.point.name;
    }
    if (pressedAt) {
        EXPECT_EQ(outcome, WriteOutcome::Stopped);
        EXPECT_EQ(watch.bytesSent, sentAtPress) << "bytes sent after Cancel";
        EXPECT_TRUE(ui.boxes.empty());
        EXPECT_TRUE(ui.failures.empty());
        // Quiet before the first block; once the radio has had one, it must
        // not look ready.
        if (row.point.programming) {
            EXPECT_EQ(ui.lamps, (std::vector<std::int32_t>{LampBusy, LampFailed}));
            EXPECT_EQ(ui.texts.back(),
                      std::string(row.point.name) == kSum.name ? kTextCancelledUnchecked : kTextCancelledUnfinished);
        } else {
            EXPECT_EQ(ui.lamps, (std::vector<std::int32_t>{LampBusy, LampReady}));
            EXPECT_EQ(ui.texts, (std::vector<std::string>{kTextNowWriting}));
        }
    } else if (row.expect == Expect::Fails) {
        EXPECT_EQ(ui.lamps.back(), LampReady);
        EXPECT_EQ(outcome, WriteOutcome::GaveUp);
        ASSERT_EQ(ui.failures.size(), 1u);
        EXPECT_EQ(ui.failures[0].step, row.failedStep) << ui.failures[0].detail;
        EXPECT_EQ(ui.texts.back(), kTextFailed);
    } else {
        EXPECT_EQ(ui.lamps.back(), LampReady);
        EXPECT_EQ(outcome, WriteOutcome::Written);
        EXPECT_TRUE(ui.failures.empty()) << ui.failures[0].step << ": " << ui.failures[0].detail;
        EXPECT_EQ(rig_.state.PcSumText, FormatPcSum(fw_.sum));
        // The first write of this state: without a read-back the text stays empty.
        EXPECT_EQ(rig_.state.ChipSumText.empty(), row.expect == Expect::WrittenWithoutChipSum);
    }

    // The bounds: every reply wait over within one poll of its (scaled)
    // interval, no more synchronisation tries or 0x40 waits than allowed;
    // in virtual time every time-out exactly at the end of its interval,
    // and exactly the tries the fault calls for.
    EXPECT_LE(rig_.host.worstPausesAfterInterval, 1);
    EXPECT_LE(watch.syncsSent, kMaxSyncTries);
    EXPECT_LE(rig_.host.SleepsOf(kExchange40PauseMs), kExchange40Tries);
    if (exact) {
        for (const test::RecordingHost::Tick& tick : rig_.host.ticks) {
            EXPECT_EQ(tick.after, std::chrono::milliseconds(tick.interval)) << "a time-out of " << tick.interval;
        }
        EXPECT_EQ(watch.syncsSent, cancel ? 1 : row.syncTries);
    }

    // The next write, against a good radio on the same port, programs the image.
    rig_.link.SetTrace(nullptr);
    rig_.host.inner.SetProcessMessagesHook(nullptr);
    rig_.SetTimeScale(kFollowingScale);
    const std::unique_ptr<sim::Radio> good = rig_.StartRadio({});
    ASSERT_TRUE(good);
    RecordingUi next;
    WriteProcedure again(rig_.link, next);
    EXPECT_EQ(again.Run().outcome, WriteOutcome::Written);
    EXPECT_TRUE(rig_.PortIsFree());
    good->RequestStop();
    good->WaitDone(std::chrono::seconds(5));
    EXPECT_TRUE(good->Flash() == fw_.image);
    EXPECT_EQ(good->Report().blocks, kLastBlock + 1);
    EXPECT_EQ(rig_.state.ChipSumText,
              FormatChipSum(static_cast<std::uint8_t>(fw_.sum >> 24), static_cast<std::uint8_t>(fw_.sum >> 16),
                            static_cast<std::uint8_t>(fw_.sum >> 8), static_cast<std::uint8_t>(fw_.sum)));
}

std::string RowName(const testing::TestParamInfo<FaultMatrix::ParamType>& info)
{
    const FaultRow& row = std::get<0>(info.param);
    return std::string(row.name) + "_at_" + row.point.name + (std::get<1>(info.param) ? "_Cancel" : "") + "_" +
           WayName(std::get<2>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrix,
                         testing::Combine(testing::ValuesIn(kRows), testing::Bool(),
                                          testing::Values(IdlePoll::WaitForInput, IdlePoll::Sleep)),
                         RowName);

}  // namespace
}  // namespace ktrb
