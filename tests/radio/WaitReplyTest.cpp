// The reply wait of the boot link, on a cable in memory with the test as the
// radio: on virtual time, and on the real clock through the polling host.

#include "radio/BootLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <ostream>
#include <thread>
#include <tuple>

#include "radio/PollingHost.h"
#include "serial/MemoryCable.h"
#include "support/Bytes.h"
#include "support/Environment.h"

namespace ktrb {

// Names the way in test listings; GoogleTest looks for PrintTo beside IdlePoll.
static void PrintTo(IdlePoll way, std::ostream* os)
{
    *os << (way == IdlePoll::Sleep ? "Sleeping" : "WaitingForInput");
}

namespace {

using test::Bytes;
using test::Pattern;

// A host on virtual time: a Sleep moves the clock on at once, and TimerCom
// ticks when ProcessMessages finds its deadline passed. Waits become exact:
// the clock says how long the wait would have taken.
class VirtualHost : public Host {
public:
    explicit VirtualHost(ProgramState& state) : state_(state) {}

    void ProcessMessages() override
    {
        ++dispatches;
        if (hook) {
            hook(now);
        }
        if (enabled_ && interval_ > 0 && now >= deadline_) {
            TimerComTimer(state_, *this);
        }
    }
    void Sleep(int milliseconds) override
    {
        ++sleeps;
        now += milliseconds;
    }
    // On virtual time input arrives only at a dispatch: a wait that finds
    // none lasts its whole time.
    void WaitForInput(Port& port, int milliseconds) override
    {
        ++inputWaits;
        if (port.InQueueCount() == 0) {
            now += milliseconds;
        }
    }
    void SetTimerComInterval(int milliseconds) override { interval_ = milliseconds; }
    int TimerComInterval() const override { return interval_; }
    void SetTimerComEnabled(bool enabled) override
    {
        if (enabled && !enabled_) {
            deadline_ = now + interval_;
        }
        enabled_ = enabled;
    }
    bool TimerComEnabled() const override { return enabled_; }

    int now = 0;
    int dispatches = 0;
    int sleeps = 0;
    int inputWaits = 0;
    std::function<void(int now)> hook;

private:
    ProgramState& state_;
    int interval_ = 0;
    bool enabled_ = false;
    int deadline_ = 0;
};

// A radio's end of the cable, held by the test, and one writer's state.
class LinkFixture : public ::testing::Test {
protected:
    MemoryCable cable_;
    ProgramState state_;
};

// --- WaitReply on virtual time ----------------------------------------------------

constexpr int kInterval = 100;  // TimerCom interval of these waits, virtual ms
constexpr std::uint8_t kUntouched = 0xEE;

struct Piece {
    int at;  // virtual ms; 0 means waiting before the wait starts
    Bytes bytes;
};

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

class WaitOnVirtualTime : public LinkFixture {
protected:
    virtual IdlePoll Way() const = 0;

    void SetUp() override
    {
        LinkFixture::SetUp();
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
            EXPECT_EQ(host_.sleeps, 0);
        }
    }

    // The radio sends each piece when the virtual clock reaches its time.
    void Script(const std::vector<Piece>& pieces)
    {
        for (const Piece& piece : pieces) {
            if (piece.at == 0) {
                cable_.Write(piece.bytes);
            }
        }
        host_.hook = [this, pieces, next = std::size_t{0}](int now) mutable {
            for (; next < pieces.size(); ++next) {
                if (pieces[next].at == 0) {
                    continue;
                }
                if (pieces[next].at > now) {
                    break;
                }
                cable_.Write(pieces[next].bytes);
            }
        };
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

    VirtualHost host_{state_};
    BootLink link_{state_, host_, cable_.Ports()};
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

TEST_P(WaitReplyFlowTest, ATimeOutComesAfterOneIntervalPlusAtMostOnePoll)
{
    EXPECT_EQ(Wait(1), BootLink::kReplyTimedOut);
    EXPECT_GE(host_.now, kInterval);
    EXPECT_LE(host_.now, kInterval + BootLink::kIdlePollMs);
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
    host_.hook = [this](int now) {
        if (now >= 50) {
            state_.StopFlag = true;
        }
    };
    EXPECT_EQ(Wait(5), BootLink::kReplyOk);
    EXPECT_TRUE(state_.StopFlag);
    EXPECT_TRUE(Untouched());
    EXPECT_EQ(host_.now, 50);
    EXPECT_FALSE(host_.TimerComEnabled());
}

TEST_P(WaitReplyFlowTest, APulledCableFailsTheWait)
{
    cable_.Write({0x11});
    host_.hook = [this](int now) {
        if (now >= 30) {
            cable_.Pull();
        }
    };
    EXPECT_EQ(Wait(5), BootLink::kReplyFailed);
    EXPECT_TRUE(Untouched());
    EXPECT_LT(host_.now, kInterval);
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

class PolledWaitTest : public LinkFixture {
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        ASSERT_TRUE(link_.OpenBootLink(9600)) << link_.LastOpenError();
    }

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

// Waiting on the port instead of sleeping: a reply that comes later still
// arrives whole, and silence still times out.
TEST_F(PolledWaitTest, WaitingForInputInsteadOfSleeping)
{
    link_.SetWaitForInput(true);
    host_.SetTimerComInterval(5000);
    auto later = std::async(std::launch::async, [this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        cable_.Write({0x11, 0x22});
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        cable_.Write({0x33});
    });
    EXPECT_EQ(link_.WaitReply(*link_.RsDrv(), buffer_.data(), 3), BootLink::kReplyOk);
    later.get();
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
