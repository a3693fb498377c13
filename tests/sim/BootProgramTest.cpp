// The boot program's protocol without a pty: bytes in, decisions out, on a
// clock the test sets.

#include "sim/BootProgram.h"

#include <gtest/gtest.h>

#include "sim/ProtocolBytes.h"

namespace ktrb::sim {
namespace {

using namespace std::chrono_literals;
using testing::Bytes;
using Clock = BootProgram::Clock;

// The rate comes first; setting the last field to false gives the seven-bit framing used in
// BytesOfAnotherFramingAreNotHeard.
const LineSettings kAt9600{9600, 1, true};
const LineSettings kAt38400{38400, 1, true};

class BootProgramTest : public ::testing::Test {
protected:
    void Make(SimOptions options) { program_ = std::make_unique<BootProgram>(std::move(options)); }

    // All replies to the bytes, in order.
    Bytes Feed(const Bytes& bytes, const LineSettings& line)
    {
        Bytes replies;
        for (const auto byte : bytes) {
            const BootAction action = program_->Receive(byte, line, now_);
            replies.insert(replies.end(), action.reply.begin(), action.reply.end());
        }
        return replies;
    }

    // Callers wrap this in ASSERT_NO_FATAL_FAILURE, because a failed ASSERT here only returns from
    // this helper, not from the test.
    void ReadyToProgram()
    {
        ASSERT_EQ(Feed({0x00, 0x55}, kAt9600), (Bytes{0x00, 0xE6}));
        ASSERT_EQ(Feed(testing::kFrame10, kAt9600), Bytes{0x06});
        ASSERT_EQ(Feed(testing::kFrame11, kAt9600), Bytes{0x06});
        ASSERT_EQ(Feed(testing::kFrame3F, kAt9600), Bytes{0x06});
        // After the three frames at 9600, each of 0x06, 0x40, 0x4D and 0x43 is acknowledged at
        // 38400.
        ASSERT_EQ(Feed({0x06, 0x40, 0x4D, 0x43}, kAt38400), (Bytes{0x06, 0x06, 0x06, 0x06}));
    }

    std::unique_ptr<BootProgram> program_;
    Clock::time_point now_ = Clock::now();
};

TEST_F(BootProgramTest, SyncInTheMiddleOfAnAttemptStartsAFreshOne)
{
    SimOptions options;
    options.sessions = 2;
    Make(options);
    ASSERT_NO_FATAL_FAILURE(ReadyToProgram());
    ASSERT_EQ(Feed(testing::ProgramBlock(0, Bytes(128, 0x00)), kAt38400), Bytes{0x06});

    // The writer timed out somewhere and starts over at 9600.
    EXPECT_EQ(Feed({0x00}, kAt9600), Bytes{0x00});
    // The new sync ends the first attempt as served. Its flash goes back to all 0xFF, and its
    // block count to zero.
    EXPECT_EQ(program_->Report().sessionsServed, 1);
    EXPECT_EQ(program_->Flash(), Bytes(kFlashSize, 0xFF));
    EXPECT_EQ(program_->Report().blocks, 0);
    EXPECT_EQ(Feed({0x55}, kAt9600), Bytes{0xE6});
}

TEST_F(BootProgramTest, NothingIsAnsweredOnceTheAttemptsAreServed)
{
    SimOptions options;
    // This makes the reply to 0x55 a 0x00 instead of 0xE6, which uses up the only attempt.
    options.badE6 = 0x00;
    Make(options);
    ASSERT_EQ(Feed({0x00, 0x55}, kAt9600), (Bytes{0x00, 0x00}));
    EXPECT_TRUE(program_->Done());
    EXPECT_TRUE(Feed({0x00, 0x55}, kAt9600).empty());
}

TEST_F(BootProgramTest, IncompleteFrameIsRefusedAfterItsTime)
{
    Make({});
    ASSERT_EQ(Feed({0x00, 0x55}, kAt9600), (Bytes{0x00, 0xE6}));
    ASSERT_TRUE(Feed({0x10, 0x04, 0x35}, kAt9600).empty());
    ASSERT_TRUE(program_->Deadline().has_value());
    EXPECT_TRUE(program_->Expire(now_ + 999ms).reply.empty());
    // now_ never moves, so the deadline is now_ + 1s: 999 ms gets no reply, and the full second
    // gets 0x90 0x11.
    EXPECT_EQ(program_->Expire(now_ + 1s).reply, (Bytes{0x90, 0x11}));
    EXPECT_FALSE(program_->Deadline().has_value());
}

TEST_F(BootProgramTest, IncompleteBlockIsRefusedAfterItsTime)
{
    Make({});
    ASSERT_NO_FATAL_FAILURE(ReadyToProgram());
    Bytes half = testing::ProgramBlock(0, Bytes(128, 0x11));
    // The block is cut to its first 60 bytes, so it stays incomplete until Expire refuses it with
    // 0x15.
    half.resize(60);
    ASSERT_TRUE(Feed(half, kAt38400).empty());
    EXPECT_EQ(program_->Expire(now_ + 1s).reply, Bytes{0x15});
}

TEST_F(BootProgramTest, BytesOfAnotherFramingAreNotHeard)
{
    Make({});
    const LineSettings sevenBits{9600, 1, false};
    EXPECT_TRUE(Feed({0x00}, sevenBits).empty());
    EXPECT_EQ(program_->Report().garbledBytes, 1);
    // The right framing is answered at once, so the garbled byte only raised garbledBytes.
    EXPECT_EQ(Feed({0x00}, kAt9600), Bytes{0x00});
}

TEST_F(BootProgramTest, CommandsOutOfPlaceAreRefused)
{
    Make({});
    ASSERT_EQ(Feed({0x00, 0x55}, kAt9600), (Bytes{0x00, 0xE6}));
    EXPECT_EQ(Feed({0x40}, kAt9600), (Bytes{0x90, 0x80})) << "0x40 before the new rate";
}

TEST_F(BootProgramTest, SumReplyCarriesTheFlashSumBigEndian)
{
    Make({});
    ASSERT_NO_FATAL_FAILURE(ReadyToProgram());
    ASSERT_EQ(Feed(testing::ProgramBlock(0, Bytes(128, 0x00)), kAt38400), Bytes{0x06});
    ASSERT_EQ(Feed(testing::kEndBlock, kAt38400), Bytes{0x06});
    const Bytes reply = Feed({0x4B}, kAt38400);
    // 0xFF over the whole flash but for 128 bytes of zeros.
    const std::uint32_t sum = 0xFFu * (kFlashSize - 128);  // 0x07F78080
    ASSERT_EQ(reply.size(), 7u);
    // Of the seven-byte reply, bytes 2 to 5 carry the sum, most significant byte first.
    EXPECT_EQ(Bytes(reply.begin() + 2, reply.begin() + 6), (Bytes{0x07, 0xF7, 0x80, 0x80}));
    EXPECT_EQ(program_->Report().sum, sum);
    EXPECT_TRUE(program_->Done());
}

}  // namespace
}  // namespace ktrb::sim
