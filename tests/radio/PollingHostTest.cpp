#include "radio/PollingHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace ktrb {
namespace {

using namespace std::chrono_literals;

class PollingHostTest : public ::testing::Test {
protected:
    ProgramState state_;
    PollingHost host_{state_};
};

// Like a message-driven timer, TimerCom ticks only while messages are
// dispatched, however long ago its interval ran out.
TEST_F(PollingHostTest, TheTimerTicksOnlyInsideProcessMessages)
{
    host_.SetTimerComInterval(1);
    host_.SetTimerComEnabled(true);
    std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(state_.ReplyTimedOut);
    EXPECT_TRUE(host_.TimerComEnabled());

    host_.ProcessMessages();
    EXPECT_TRUE(state_.ReplyTimedOut);
    EXPECT_FALSE(host_.TimerComEnabled()) << "the tick is a one-shot";
}

TEST_F(PollingHostTest, NoTickBeforeTheInterval)
{
    host_.SetTimerComInterval(60000);
    host_.SetTimerComEnabled(true);
    host_.ProcessMessages();
    EXPECT_FALSE(state_.ReplyTimedOut);
    EXPECT_TRUE(host_.TimerComEnabled());
}

TEST_F(PollingHostTest, DisablingDiscardsTheRunningInterval)
{
    host_.SetTimerComInterval(1);
    host_.SetTimerComEnabled(true);
    std::this_thread::sleep_for(5ms);  // the old interval has run out
    host_.SetTimerComEnabled(false);
    host_.SetTimerComInterval(60000);
    host_.SetTimerComEnabled(true);
    host_.ProcessMessages();
    EXPECT_FALSE(state_.ReplyTimedOut);
}

TEST_F(PollingHostTest, EnablingAnEnabledTimerDoesNotRestartIt)
{
    host_.SetTimerComInterval(1);
    host_.SetTimerComEnabled(true);
    std::this_thread::sleep_for(5ms);
    host_.SetTimerComEnabled(true);
    host_.ProcessMessages();
    EXPECT_TRUE(state_.ReplyTimedOut);
}

TEST_F(PollingHostTest, AnIntervalOfZeroNeverTicks)
{
    host_.SetTimerComInterval(0);
    host_.SetTimerComEnabled(true);
    host_.ProcessMessages();
    EXPECT_FALSE(state_.ReplyTimedOut);
}

// The scale shrinks the interval and Sleep alike: a scaled Sleep of one
// interval is enough for the scaled timer to tick.
TEST_F(PollingHostTest, TheTimeScaleAppliesToTheIntervalAndToSleep)
{
    host_.SetTimeScale(0.01);
    host_.SetTimerComInterval(1000);
    host_.SetTimerComEnabled(true);
    host_.Sleep(1000);
    host_.ProcessMessages();
    EXPECT_TRUE(state_.ReplyTimedOut);
}

TEST_F(PollingHostTest, TheHookRunsOnEveryDispatch)
{
    int calls = 0;
    host_.SetProcessMessagesHook([&] { ++calls; });
    host_.ProcessMessages();
    host_.ProcessMessages();
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace ktrb
