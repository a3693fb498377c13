// The lost-reply fault: the first reply to one command never reaches the
// writer, while the command itself takes effect.

#include <gtest/gtest.h>

#include "sim/BootProgram.h"
#include "sim/ProtocolBytes.h"

namespace ktrb::sim {
namespace {

using testing::Bytes;

const LineSettings kAt9600{9600, 1, true};
const LineSettings kAt38400{38400, 1, true};

// One write, step by step: the bytes the writer sends and the line they go at.
struct Step {
    const char* name;
    std::uint8_t command;  // the byte a loseReply names for this step
    Bytes bytes;
    const LineSettings* line;
    Bytes reply;
};

std::vector<Step> WriteSteps()
{
    return {
        {"sync", 0x00, {0x00}, &kAt9600, {0x00}},
        {"handshake", 0x55, {0x55}, &kAt9600, {0xE6}},
        {"inquiry 0x27", 0x27, {0x27}, &kAt9600, {0x30, 0x03, 0x01, 0x80, 0x4C}},
        {"frame 0x10", 0x10, testing::kFrame10, &kAt9600, {0x06}},
        {"frame 0x11", 0x11, testing::kFrame11, &kAt9600, {0x06}},
        {"frame 0x3F", 0x3F, testing::kFrame3F, &kAt9600, {0x06}},
        {"confirmation", 0x06, {0x06}, &kAt38400, {0x06}},
        {"0x40", 0x40, {0x40}, &kAt38400, {0x06}},
        {"0x4D", 0x4D, {0x4D}, &kAt38400, {0x06}},
        {"0x43", 0x43, {0x43}, &kAt38400, {0x06}},
        {"block 0", 0x50, testing::ProgramBlock(0, Bytes(128, 0x5A)), &kAt38400, {0x06}},
        {"end block", 0x50, testing::kEndBlock, &kAt38400, {0x06}},
        {"sum", 0x4B, {0x4B}, &kAt38400, {}},  // the reply holds the sum; only its presence is checked
    };
}

class LostReply : public ::testing::TestWithParam<std::size_t> {};

// Losing the reply of step N silences exactly that step; the write goes on
// and the flash still takes the block.
TEST_P(LostReply, OnlyTheChosenStepGoesUnanswered)
{
    const std::vector<Step> steps = WriteSteps();
    const Step& lost = steps[GetParam()];
    SimOptions options;
    options.loseReply = lost.command;
    BootProgram program(options);
    const auto now = BootProgram::Clock::now();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        Bytes replies;
        for (const std::uint8_t byte : steps[i].bytes) {
            const BootAction action = program.Receive(byte, *steps[i].line, now);
            replies.insert(replies.end(), action.reply.begin(), action.reply.end());
        }
        if (i == GetParam()) {
            EXPECT_TRUE(replies.empty()) << steps[i].name;
        } else if (steps[i].command == 0x4B) {
            EXPECT_EQ(replies.size(), 7u) << steps[i].name;
        } else {
            EXPECT_EQ(replies, steps[i].reply) << steps[i].name;
        }
    }
    const SimReport report = program.Report();
    EXPECT_EQ(report.blocks, 1);
    EXPECT_TRUE(report.endBlockSeen);
    ASSERT_EQ(report.faultsHit.size(), 1u);
    EXPECT_EQ(report.faultsHit[0].rfind("lost-reply ", 0), 0u) << report.faultsHit[0];
}

// Sync, handshake, 0x27, 0x10, 0x3F, the confirmation, 0x40, 0x43, the end
// block and the sum (a programming block's loss would be the end block's).
INSTANTIATE_TEST_SUITE_P(Steps, LostReply, ::testing::Values(0u, 1u, 2u, 3u, 5u, 6u, 7u, 9u, 11u, 12u));

}  // namespace
}  // namespace ktrb::sim
