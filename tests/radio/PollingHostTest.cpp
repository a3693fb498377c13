#include "radio/PollingHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace ktrb {
namespace {

using namespace std::chrono_literals;

class PollingHostTest : public ::testing::Test {
protected:
    ProgramState state;
    PollingHost host{state};
};

// Like a message-driven timer, TimerCom ticks only while messages are
// dispatched, however long ago its interval ran out.
TEST_F(PollingHostTest, TheTimerTicksOnlyInsideProcessMessages)
{
    host.SetTimerComInterval(1);
    host.SetTimerComEnabled(true);
    std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(state.ReplyTimedOut);
    EXPECT_TRUE(host.TimerComEnabled());

    host.ProcessMessages();
    EXPECT_TRUE(state.ReplyTimedOut);
    EXPECT_FALSE(host.TimerComEnabled()) << "the tick is a one-shot";
}

TEST_F(PollingHostTest, NoTickBeforeTheInterval)
{
    host.SetTimerComInterval(60000);
    host.SetTimerComEnabled(true);
    host.ProcessMessages();
    EXPECT_FALSE(state.ReplyTimedOut);
    EXPECT_TRUE(host.TimerComEnabled());
}

TEST_F(PollingHostTest, DisablingDiscardsTheRunningInterval)
{
    host.SetTimerComInterval(1);
    host.SetTimerComEnabled(true);
    std::this_thread::sleep_for(5ms);  // the old interval has run out
    host.SetTimerComEnabled(false);
    host.SetTimerComInterval(60000);
    host.SetTimerComEnabled(true);
    host.ProcessMessages();
    EXPECT_FALSE(state.ReplyTimedOut);
}

TEST_F(PollingHostTest, EnablingAnEnabledTimerDoesNotRestartIt)
{
    host.SetTimerComInterval(1);
    host.SetTimerComEnabled(true);
    std::this_thread::sleep_for(5ms);
    host.SetTimerComEnabled(true);
    host.ProcessMessages();
    EXPECT_TRUE(state.ReplyTimedOut);
}

TEST_F(PollingHostTest, AnIntervalOfZeroNeverTicks)
{
    host.SetTimerComInterval(0);
    host.SetTimerComEnabled(true);
    host.ProcessMessages();
    EXPECT_FALSE(state.ReplyTimedOut);
}

// The scale shrinks the interval and Sleep alike: a scaled Sleep of one
// interval is enough for the scaled timer to tick.
TEST_F(PollingHostTest, TheTimeScaleAppliesToTheIntervalAndToSleep)
{
    host.SetTimeScale(0.01);
    host.SetTimerComInterval(1000);
    host.SetTimerComEnabled(true);
    host.Sleep(1000);
    host.ProcessMessages();
    EXPECT_TRUE(state.ReplyTimedOut);
}

TEST_F(PollingHostTest, TheHookRunsOnEveryDispatch)
{
    int calls = 0;
    host.SetProcessMessagesHook([&] { ++calls; });
    host.ProcessMessages();
    host.ProcessMessages();
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace ktrb
