// The reply wait of the boot link, on a cable in memory with the test as the
// radio: in virtual time, to the millisecond, and on the machine's clock
// through the polling host of the command-line writer.

#include "radio/BootLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <tuple>

#include "radio/PollingHost.h"
#include "serial/MemoryCable.h"
#include "support/Bytes.h"
#include "support/Environment.h"
#include "support/WriteRig.h"

namespace ktrb {

// Names the way in test listings; GoogleTest looks for PrintTo beside IdlePoll.
static void PrintTo(IdlePoll way, std::ostream* os)
{
    *os << (way == IdlePoll::Sleep ? "Sleeping" : "WaitingForInput");
}

namespace {

using test::Bytes;
using test::Pattern;

// The radio's end of the cable: pieces of a reply that reach the writer when
// the cable's clock comes to their times.
struct Piece {
    int at;  // ms from the start of the clock; 0: waiting before the wait starts
    Bytes bytes;
};

class Pieces : public MemoryCable::FarEnd {
public:
    Pieces(MemoryCable cable, std::vector<Piece> pieces) : cable_(std::move(cable)), pieces_(std::move(pieces))
    {
        cable_.Attach(*this);
    }
    ~Pieces() override { cable_.Detach(*this); }

private:
    void Sent() override {}
    void CatchUp(Clock::TimePoint now) override
    {
        for (; next_ < pieces_.size() && At(next_) <= now; ++next_) cable_.Write(pieces_[next_].bytes);
    }
    std::optional<Clock::TimePoint> NextDue() const override
    {
        if (next_ == pieces_.size()) return std::nullopt;
        return At(next_);
    }
    Clock::TimePoint At(std::size_t i) const { return start_ + std::chrono::milliseconds(pieces_[i].at); }

    MemoryCable cable_;
    std::vector<Piece> pieces_;
    Clock::TimePoint start_ = cable_.Time().Now();
    std::size_t next_ = 0;
};

// --- WaitReply on virtual time ----------------------------------------------------

constexpr int kInterval = 100;  // TimerCom interval of these waits, virtual ms
constexpr std::uint8_t kUntouched = 0xEE;

struct WaitCase {
    const char* label;
    std::int32_t count;
    std::vector<Piece> pieces;
    std::int32_t result;
    std::optional<Bytes> reply;  // nothing: the buffer stays untouched
    int leftQueued;              // bytes still in the port's queue afterwards
};
void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.label; }

const char* IdlePollName(IdlePoll way) { return way == IdlePoll::Sleep ? "Sleeping" : "WaitingForInput"; }

// Both ways of pausing a poll that found nothing obey the same bounds.
const auto kIdlePolls = ::testing::Values(IdlePoll::Sleep, IdlePoll::WaitForInput);

// A writer and the radio's end of its cable, on one virtual clock.
class WaitOnVirtualTime : public ::testing::Test {
protected:
    virtual IdlePoll Way() const = 0;

    void SetUp() override
    {
        host_.SetTimerComInterval(kInterval);
        link_.SetIdlePoll(Way());
        ASSERT_TRUE(link_.OpenBootLink(9600)) << link_.LastOpenError();
    }

    // Every pause of the wait went the chosen way.
    void ExpectPausedTheChosenWay() const
    {
        if (Way() == IdlePoll::Sleep) {
            EXPECT_EQ(host_.inputWaits, 0);
        } else {
            EXPECT_TRUE(host_.sleeps.empty());
        }
    }

    // The radio sends each piece when the virtual clock reaches its time.
    void Script(const std::vector<Piece>& pieces) { pieces_.emplace(cable_, pieces); }

    // A host hook that acts once the clock has come to the time.
    void At(int milliseconds, std::function<void()> action)
    {
        host_.inner.SetProcessMessagesHook([this, milliseconds, action = std::move(action)] {
            if (clock_.Elapsed() >= std::chrono::milliseconds(milliseconds)) action();
        });
    }

    std::int32_t Wait(std::int32_t count)
    {
        buffer_.assign(static_cast<std::size_t>(count) + 16, kUntouched);
        return link_.WaitReply(*link_.RsDrv(), buffer_.data(), count);
    }

    bool Untouched() const
    {
        return std::all_of(buffer_.begin(), buffer_.end(), [](std::uint8_t b) { return b == kUntouched; });
    }

    VirtualClock clock_;
    MemoryCable cable_{clock_};
    ProgramState state_;
    test::RecordingHost host_{state_, clock_, 1.0};
    BootLink link_{state_, host_, cable_.Ports()};
    std::optional<Pieces> pieces_;
    Bytes buffer_;
};

class WaitReplyTest : public WaitOnVirtualTime, public ::testing::WithParamInterface<std::tuple<WaitCase, IdlePoll>> {
protected:
    IdlePoll Way() const override { return std::get<1>(GetParam()); }
};

TEST_P(WaitReplyTest, ReturnsTheReplyOrTimesOut)
{
    const WaitCase& c = std::get<0>(GetParam());
    Script(c.pieces);
    EXPECT_EQ(Wait(c.count), c.result);
    if (c.reply) {
        EXPECT_EQ(Bytes(buffer_.begin(), buffer_.begin() + c.count), *c.reply);
        EXPECT_TRUE(std::all_of(buffer_.begin() + c.count, buffer_.end(), [](std::uint8_t b) {
            return b == kUntouched;
        })) << "wrote beyond the count";
    } else {
        EXPECT_TRUE(Untouched());
    }
    EXPECT_EQ(link_.RsDrv()->InQueueCount(), c.leftQueued);
    EXPECT_FALSE(host_.TimerComEnabled());
    EXPECT_EQ(state_.ReplyTimedOut, c.result == BootLink::kReplyTimedOut);
    ExpectPausedTheChosenWay();
}

const Bytes kFive = {0x11, 0x22, 0x33, 0x44, 0x55};

INSTANTIATE_TEST_SUITE_P(
    Replies, WaitReplyTest,
    ::testing::Combine(
        ::testing::Values(WaitCase{"WholeReplyWaiting", 5, {{0, kFive}}, 0, kFive, 0},
                          WaitCase{"SplitTwoThenThree", 5, {{0, {0x11, 0x22}}, {50, {0x33, 0x44, 0x55}}}, 0, kFive, 0},
                          // The second piece comes after one interval from the start but within
                          // one interval from the first piece: the timer was started afresh.
                          WaitCase{"EachPieceRestartsTheInterval",
                                   5,
                                   {{60, {0x11, 0x22}}, {150, {0x33, 0x44, 0x55}}},
                                   0,
                                   kFive,
                                   0},
                          WaitCase{"APieceAfterTheRestartedIntervalIsTooLate",
                                   5,
                                   {{60, {0x11, 0x22}}, {170, {0x33, 0x44, 0x55}}},
                                   2,
                                   std::nullopt,
                                   0},
                          // The second read asks for the whole count again and gets 4: the two
                          // beyond the count are dropped, not left for the next wait.
                          WaitCase{"BytesBeyondTheCountAreDropped",
                                   5,
                                   {{0, {0x11, 0x22, 0x33}}, {30, {0x44, 0x55, 0x66, 0x77}}},
                                   0,
                                   kFive,
                                   0},
                          WaitCase{"OneOfTwoWaitingLeavesTheOtherQueued", 1, {{0, {0x06, 0x15}}}, 0, Bytes{0x06}, 1},
                          WaitCase{"MoreThanTheCountAtOnceLeavesTheRestQueued",
                                   5,
                                   {{0, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}}},
                                   0,
                                   kFive,
                                   2},
                          WaitCase{"NothingArrives", 1, {}, 2, std::nullopt, 0},
                          // Read in the poll after the tick: dropped with the time-out.
                          WaitCase{"AReplyInThePollOfTheTickIsDropped", 5, {{kInterval, kFive}}, 2, std::nullopt, 0},
                          // A second read never asks beyond the 2048-byte scratch.
                          WaitCase{"TheLargestReplyStopsAtTheScratch",
                                   2048,
                                   {{0, Pattern(1500)}, {20, Pattern(600, 220)}},
                                   0,
                                   [] {
                                       Bytes reply = Pattern(1500);
                                       const Bytes rest = Pattern(548, 220);
                                       reply.insert(reply.end(), rest.begin(), rest.end());
                                       return reply;
                                   }(),
                                   52}),
        kIdlePolls),
    [](const auto& param) {
        return std::string(std::get<0>(param.param).label) + "_" + IdlePollName(std::get<1>(param.param));
    });

class WaitReplyFlowTest : public WaitOnVirtualTime, public ::testing::WithParamInterface<IdlePoll> {
protected:
    IdlePoll Way() const override { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Ways, WaitReplyFlowTest, kIdlePolls,
                         [](const auto& param) { return std::string(IdlePollName(param.param)); });

// The tick is noticed at the poll that ends the interval, and the wait
// ends at the next read.
TEST_P(WaitReplyFlowTest, ATimeOutComesExactlyAfterOneInterval)
{
    EXPECT_EQ(Wait(1), BootLink::kReplyTimedOut);
    EXPECT_EQ(clock_.Elapsed(), std::chrono::milliseconds(kInterval));
    EXPECT_EQ(host_.dispatches, kInterval / BootLink::kIdlePollMs);
}

TEST_P(WaitReplyFlowTest, EnteredWhileStoppedItReturnsAtOnceAndReadsNothing)
{
    cable_.Write(kFive);
    state_.StopFlag = true;
    EXPECT_EQ(Wait(5), BootLink::kReplyOk);
    EXPECT_TRUE(Untouched());
    EXPECT_FALSE(host_.TimerComEnabled());
    EXPECT_EQ(host_.dispatches, 0);
    EXPECT_EQ(link_.RsDrv()->InQueueCount(), 5);
}

TEST_P(WaitReplyFlowTest, ACancelEndsTheWaitAtTheNextPollWithoutTheReply)
{
    cable_.Write({0x11, 0x22});
    At(50, [this] { state_.StopFlag = true; });
    EXPECT_EQ(Wait(5), BootLink::kReplyOk);
    EXPECT_TRUE(state_.StopFlag);
    EXPECT_TRUE(Untouched());
    EXPECT_EQ(clock_.Elapsed(), std::chrono::milliseconds(50));
    EXPECT_FALSE(host_.TimerComEnabled());
}

TEST_P(WaitReplyFlowTest, APulledCableFailsTheWait)
{
    cable_.Write({0x11});
    At(30, [this] { cable_.Pull(); });
    EXPECT_EQ(Wait(5), BootLink::kReplyFailed);
    EXPECT_TRUE(Untouched());
    EXPECT_EQ(clock_.Elapsed(), std::chrono::milliseconds(30));
    EXPECT_FALSE(host_.TimerComEnabled());
}

TEST_P(WaitReplyFlowTest, AnEarlierTickDoesNotEndTheNextWait)
{
    state_.ReplyTimedOut = true;  // a tick while no wait ran
    cable_.Write({0x06});
    EXPECT_EQ(Wait(1), BootLink::kReplyOk);
    EXPECT_EQ(buffer_[0], 0x06);
    EXPECT_FALSE(state_.ReplyTimedOut);
}

TEST_P(WaitReplyFlowTest, ACountOutsideTheScratchIsRefusedWithoutReading)
{
    cable_.Write(kFive);
    Bytes big(BootLink::kScratchSize + 1, kUntouched);
    EXPECT_EQ(link_.WaitReply(*link_.RsDrv(), big.data(), BootLink::kScratchSize + 1), BootLink::kReplyFailed);
    EXPECT_EQ(link_.WaitReply(*link_.RsDrv(), big.data(), 0), BootLink::kReplyFailed);
    EXPECT_EQ(link_.RsDrv()->InQueueCount(), 5);
}

// --- WaitReply on the real clock, through the polling host ----------------------

class PolledWaitTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(link_.OpenBootLink(9600)) << link_.LastOpenError(); }

    MemoryCable cable_;  // on the machine's clock
    ProgramState state_;
    PollingHost host_{state_};
    BootLink link_{state_, host_, cable_.Ports()};
    Bytes buffer_ = Bytes(8, kUntouched);
};

// 500 ms scaled down to 5 ms: the wait times out, and not before its interval.
TEST_F(PolledWaitTest, TimesOutAfterTheScaledInterval)
{
    host_.SetTimeScale(0.01);
    host_.SetTimerComInterval(500);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(link_.WaitReply(*link_.RsDrv(), buffer_.data(), 1), BootLink::kReplyTimedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5));
    EXPECT_FALSE(host_.TimerComEnabled());
    EXPECT_EQ(buffer_, Bytes(8, kUntouched));
}

TEST_F(PolledWaitTest, ACancelFromTheHostHookEndsTheWait)
{
    host_.SetTimerComInterval(60000);
    int calls = 0;
    host_.SetProcessMessagesHook([&] {
        if (++calls == 3) {
            state_.StopFlag = true;
        }
    });
    EXPECT_EQ(link_.WaitReply(*link_.RsDrv(), buffer_.data(), 1), BootLink::kReplyOk);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(buffer_, Bytes(8, kUntouched));
}

// Waiting on the port instead of sleeping, in real time: a reply whose
// pieces come later still arrives whole, no sooner than its last piece, and
// silence still times out.
TEST_F(PolledWaitTest, WaitingForInputInsteadOfSleeping)
{
    link_.SetWaitForInput(true);
    host_.SetTimerComInterval(5000);
    const auto start = std::chrono::steady_clock::now();
    const Pieces pieces(cable_, {{20, {0x11, 0x22}}, {40, {0x33}}});
    EXPECT_EQ(link_.WaitReply(*link_.RsDrv(), buffer_.data(), 3), BootLink::kReplyOk);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(40));
    EXPECT_EQ(Bytes(buffer_.begin(), buffer_.begin() + 3), (Bytes{0x11, 0x22, 0x33}));

    host_.SetTimeScale(0.01);
    host_.SetTimerComInterval(500);
    EXPECT_EQ(link_.WaitReply(*link_.RsDrv(), buffer_.data(), 1), BootLink::kReplyTimedOut);
}

// Every front end waits for input unless KTRB583_POLL asks for the sleeping way.
TEST(IdlePollChoice, TheEnvironmentChoosesTheDefaultAndAnythingElseMeansWaiting)
{
    struct Case {
        const char* value;  // nullptr: unset
        IdlePoll way;
    };
    const Case cases[] = {{nullptr, IdlePoll::WaitForInput},
                          {"sleep", IdlePoll::Sleep},
                          {"wait", IdlePoll::WaitForInput},
                          {"SLEEP", IdlePoll::WaitForInput},
                          {"", IdlePoll::WaitForInput}};
    for (const Case& c : cases) {
        if (c.value == nullptr) {
            test::UnsetEnvVar(kIdlePollVariable);
        } else {
            test::SetEnvVar(kIdlePollVariable, c.value);
        }
        ProgramState state;
        PollingHost host{state};
        BootLink link{state, host, MemoryCable().Ports()};
        EXPECT_EQ(link.GetIdlePoll(), c.way) << (c.value == nullptr ? "(unset)" : c.value);
    }
    test::UnsetEnvVar(kIdlePollVariable);
}

}  // namespace
}  // namespace ktrb
