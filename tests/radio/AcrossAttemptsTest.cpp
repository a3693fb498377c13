// What a write of several attempts tells: every attempt started is counted,
// the radio's memory is as the last attempt that sent a block left it (a
// later attempt that ends before its first block does not hide a radio
// half written), and the most blocks acknowledged in any one attempt. The
// first attempt fails part way, OK in "Problem on COM port" starts the
// second, and the second ends early. On the test program's line, as the
// write scenarios.
#include <gtest/gtest.h>

#include <filesystem>

#include "radio/ProgramImage.h"
#include "support/Firmware.h"
#include "support/ScriptedPeer.h"
#include "support/WriteRig.h"

namespace ktrb {
namespace {

using test::Bytes;
using test::WriteRig;

constexpr std::uint32_t kImageBytes = 128 * 14 + 40;  // 15 blocks
constexpr int kBlocks = 15;
constexpr int kRefusedBlock = 5;
const Bytes kStatusError{0x00, 0x00, 0x00, 0x21, 0x00};  // a 0x4F answer whose fourth byte reports an error

// How the first attempt fails.
enum class First {
    RefusesABlock,           // block 5 answered with 0x15: half written
    StatusErrorAfterTheEnd,  // 0x4F after the end block reports an error: all written, no sum
};

// How the second attempt ends.
enum class Second {
    CancelInTheHandshake,  // before any block
    CancelAfterABlock,     // once block 2 has gone out
    FileGone,              // the file was removed while "Problem on COM port" was open
};

struct AttemptsCase {
    const char* name;
    First first;
    Second second;
    WriteOutcome outcome;
    Programming programming;
    std::int32_t blocksAcknowledged;
    std::vector<std::int32_t> lamps;
    const char* lastText;  // Label1 at the end
};

void PrintTo(const AttemptsCase& c, std::ostream* os) { *os << c.name; }

bool IsBlock(const Bytes& frame, int block)
{
    return frame.size() == kProgramBlockLength && frame[3] == ((block * kBlockSize) >> 8 & 0xFF) &&
           frame[4] == ((block * kBlockSize) & 0xFF);
}

const AttemptsCase kCases[] = {
    {"HalfWrittenThenCancelledInTheHandshake",
     First::RefusesABlock,
     Second::CancelInTheHandshake,
     WriteOutcome::Stopped,
     Programming::Begun,
     kRefusedBlock,
     {LampBusy, LampFailed, LampBusy, LampFailed},
     kTextCancelledUnfinished},
    {"WrittenThenCancelledInTheHandshake",
     First::StatusErrorAfterTheEnd,
     Second::CancelInTheHandshake,
     WriteOutcome::Stopped,
     Programming::Done,
     kBlocks,
     {LampBusy, LampFailed, LampBusy, LampFailed},
     kTextCancelledUnchecked},
    // The second attempt begins writing again: the radio is half written,
    // whatever the first attempt had done.
    {"WrittenThenRewritingCancelled",
     First::StatusErrorAfterTheEnd,
     Second::CancelAfterABlock,
     WriteOutcome::Stopped,
     Programming::Begun,
     kBlocks,
     {LampBusy, LampFailed, LampBusy, LampFailed},
     kTextCancelledUnfinished},
    {"HalfWrittenThenTheFileIsGone",
     First::RefusesABlock,
     Second::FileGone,
     WriteOutcome::FileError,
     Programming::Begun,
     kRefusedBlock,
     {LampBusy, LampFailed, LampReady},
     kTextFailed},
};

class AcrossAttempts : public testing::TestWithParam<AttemptsCase> {};

TEST_P(AcrossAttempts, TheResultTellsWhatTheRadioHolds)
{
    const AttemptsCase& c = GetParam();
    WriteRig rig;
    rig.UseFile("fw.mot", test::MakeFirmware(kImageBytes).text);

    bool refused = false;
    bool ended = false;
    test::ScriptedPeer peer;
    peer.SetScript([&](const Bytes& frame, int) -> std::optional<Bytes> {
        if (c.first == First::RefusesABlock && !refused && IsBlock(frame, kRefusedBlock)) {
            refused = true;
            return Bytes{0x15};
        }
        if (c.first == First::StatusErrorAfterTheEnd && frame[0] == kCmdStatus && ended && !refused) {
            refused = true;
            return kStatusError;
        }
        if (frame.size() == kEndBlock.size() && frame[0] == kCmdProgram) ended = true;
        return std::nullopt;
    });
    ASSERT_TRUE(peer.Start(*rig.line));

    const auto secondAttempt = [&rig] {
        return std::count(rig.ui.texts.begin(), rig.ui.texts.end(), kTextNowWriting) == 2;
    };
    rig.ui.answers = {kResultOk};  // "Problem on COM port" after the first attempt: try again
    rig.ui.onAsk = [&](const test::RecordingUi::Box&) {
        if (c.second == Second::FileGone) std::filesystem::remove(rig.state.SelectedFile);
    };
    rig.host.onDispatch = [&] {
        if (c.second == Second::CancelInTheHandshake && secondAttempt()) RequestCancel(rig.state);
    };
    rig.ui.onPosition = [&](std::int32_t block) {
        if (c.second == Second::CancelAfterABlock && secondAttempt() && block >= 2) RequestCancel(rig.state);
    };

    EXPECT_EQ(rig.Run(), c.outcome);
    peer.Stop();
    const WriteResult& result = rig.result;
    EXPECT_EQ(result.attempts, 2);
    EXPECT_EQ(result.programming, c.programming);
    EXPECT_EQ(result.blocksAcknowledged, c.blocksAcknowledged);
    EXPECT_FALSE(result.NothingSent());
    EXPECT_EQ(rig.ui.lamps, c.lamps);
    ASSERT_FALSE(rig.ui.texts.empty());
    EXPECT_EQ(rig.ui.texts.back(), c.lastText);
    EXPECT_EQ(rig.ui.errors.size(), c.second == Second::FileGone ? 1u : 0u);
    EXPECT_TRUE(rig.ui.mainWindowEnabled);
    EXPECT_TRUE(rig.PortIsFree());
}

INSTANTIATE_TEST_SUITE_P(Cases, AcrossAttempts, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<AttemptsCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace ktrb
