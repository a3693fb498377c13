// What a radio's result says of a write procedure's account: the outcome by
// the sums, the failure's step, codes, reason and advice, whether anything
// was sent, and what a Ctrl-C left behind.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "writer/RadioResult.h"

namespace ktrb {
namespace {

// pcSum is expected as eight uppercase hex digits of this value, which is the text that kChipSum
// carries.
constexpr std::uint32_t kPcSum = 0x0556D4C7;
// The chip's sum text as the radio reports it: a line break, padding, the hex sum and "(CPU)". The
// radioSum field is the hex taken from it.
const std::string kChipSum = "\r\n        0556D4C7 (CPU)";
const std::string kOtherChipSum = "\r\n        12345678 (CPU)";

// Unless told otherwise: one attempt, programming not begun, no blocks acknowledged.
WriteResult Write(WriteOutcome outcome, int attempts = 1, Programming programming = Programming::NotBegun,
                  std::int32_t acknowledged = 0)
{
    WriteResult w;
    w.outcome = outcome;
    w.attempts = attempts;
    w.programming = programming;
    w.blocksAcknowledged = acknowledged;
    return w;
}

// The fields go in the aggregate's order: step, result code, detail, then the system error
// (errno), which is 0 when there is none.
AttemptFailure Failure(const std::string& step, std::int32_t result, const std::string& detail = {},
                       int systemError = 0)
{
    return AttemptFailure{step, result, detail, systemError};
}

TEST(ResultOfWrite, WrittenByTheSums)
{
    struct Case {
        const char* name;
        std::string chipSumText;
        RadioOutcome outcome;
        std::string radioSum;
    };
    // An empty sum text gives SumNotRead and an empty radioSum. Only matching sums turn the
    // writer's Written into the radio's Written.
    const Case cases[] = {
        {"SumsMatch", kChipSum, RadioOutcome::Written, "0556D4C7"},
        {"SumsDiffer", kOtherChipSum, RadioOutcome::SumsDiffer, "12345678"},
        {"SumNotRead", "", RadioOutcome::SumNotRead, ""},
    };
    for (const Case& c : cases) {
        WriteResult w = Write(WriteOutcome::Written, 2, Programming::Done, 4096);
        // This failure comes from an earlier attempt of a write that later succeeded. The checks
        // below show it is dropped.
        w.lastFailure = Failure("ProgramImage", 1, "the radio answered block 5 with 0x15 instead of 0x06");
        // Without an interruption, the last argument is nullopt.
        const RadioResult r = ResultOfWrite(w, kPcSum, c.chipSumText, std::nullopt);
        EXPECT_EQ(r.outcome, c.outcome) << c.name;
        EXPECT_EQ(r.pcSum, "0556D4C7") << c.name;
        EXPECT_EQ(r.radioSum, c.radioSum) << c.name;
        EXPECT_EQ(r.attempts, 2) << c.name;
        EXPECT_EQ(r.blocksAcknowledged, 4096) << c.name;
        // An earlier attempt's failure is no part of a write that succeeded.
        EXPECT_EQ(r.step, "") << c.name;
        EXPECT_EQ(r.reason, "") << c.name;
        EXPECT_FALSE(r.nothingSent) << c.name;
    }
}

TEST(ResultOfWrite, AFailureTellsItsStepCodesReasonAndAdvice)
{
    WriteResult refused = Write(WriteOutcome::GaveUp);
    // From result 0x121, the radio code is expected to be 0x21, the same code the detail names. A
    // radio refusal carries no port code and no advice.
    refused.lastFailure = Failure("Exchange10", 0x121, "the radio refused 0x10: 0x90, error code 0x21");
    const RadioResult radio = ResultOfWrite(refused, kPcSum, "", std::nullopt);
    EXPECT_EQ(radio.outcome, RadioOutcome::Failed);
    EXPECT_EQ(radio.step, "Exchange10");
    EXPECT_EQ(radio.radioCode, 0x21);
    EXPECT_FALSE(radio.portCode);
    EXPECT_EQ(radio.reason, "the radio refused 0x10: 0x90, error code 0x21");
    EXPECT_EQ(radio.advice, "");

    WriteResult denied = Write(WriteOutcome::GaveUp);
    // A system error becomes the port code. For EACCES, the advice points at the dialout group.
    denied.lastFailure = Failure("BootHandshake", 0, "cannot open COM33: Port Open Error", EACCES);
    const RadioResult port = ResultOfWrite(denied, kPcSum, "", std::nullopt);
    EXPECT_FALSE(port.radioCode);
    EXPECT_EQ(port.portCode, EACCES);
    EXPECT_NE(port.advice.find("dialout"), std::string::npos) << port.advice;

    // Without a detail, the reason is the failure in words.
    WriteResult bare = Write(WriteOutcome::GaveUp);
    // With no detail, the reason is built as "failed in " followed by the step.
    bare.lastFailure = Failure("BootHandshake", 0);
    EXPECT_EQ(ResultOfWrite(bare, kPcSum, "", std::nullopt).reason, "failed in BootHandshake");
}

// A file that cannot be read: nothing sent only when no attempt had reached the port.
TEST(ResultOfWrite, AFileErrorSaysWhetherAnythingWasSent)
{
    // A single attempt with no earlier failure and programming not begun means nothing reached the
    // radio. The step is ReadImageFile and the reason is the file error text.
    WriteResult first = Write(WriteOutcome::FileError, 1);
    first.fileError = "fw.mot: cannot open the file: No such file or directory";
    const RadioResult before = ResultOfWrite(first, kPcSum, "", std::nullopt);
    EXPECT_EQ(before.outcome, RadioOutcome::Failed);
    EXPECT_TRUE(before.nothingSent);
    EXPECT_EQ(before.step, "ReadImageFile");
    EXPECT_EQ(before.reason, first.fileError);

    // A second attempt follows one that had begun programming, so bytes were sent. The step is
    // still ReadImageFile, not the earlier failure's step, and there is no advice.
    WriteResult retry = Write(WriteOutcome::FileError, 2, Programming::Begun, 401);
    retry.lastFailure = Failure("ProgramImage", 1, "the port failed while waiting for acknowledge of block 401");
    retry.fileError = first.fileError;
    const RadioResult after = ResultOfWrite(retry, kPcSum, "", std::nullopt);
    EXPECT_FALSE(after.nothingSent);
    EXPECT_EQ(after.attempts, 2);
    EXPECT_EQ(after.blocksAcknowledged, 401);
    EXPECT_EQ(after.step, "ReadImageFile");
    EXPECT_EQ(after.advice, "");
}

TEST(ResultOfWrite, ACtrlCTellsHowFarTheRadioGot)
{
    struct Case {
        Programming programming;
        const char* told;
    };
    // The reason depends on how far programming got: not begun, begun (the radio must be written
    // again), or done with the sum unread.
    const Case cases[] = {
        {Programming::NotBegun, "cancelled (Ctrl-C); the write did not finish"},
        {Programming::Begun, "cancelled (Ctrl-C); the radio is not completely written: write it again"},
        {Programming::Done,
         "cancelled (Ctrl-C); the image was programmed and acknowledged, but the radio's sum was not read"},
    };
    for (const Case& c : cases) {
        // Passing the interruption text "Ctrl-C" is what makes a Stopped write Cancelled.
        const RadioResult r = ResultOfWrite(Write(WriteOutcome::Stopped, 2, c.programming), kPcSum, "", "Ctrl-C");
        EXPECT_EQ(r.outcome, RadioOutcome::Cancelled) << c.told;
        EXPECT_EQ(r.reason, c.told);
    }
    // Stopped without an interruption is a failure.
    EXPECT_EQ(ResultOfWrite(Write(WriteOutcome::Stopped), kPcSum, "", std::nullopt).outcome, RadioOutcome::Failed);
}

}  // namespace
}  // namespace ktrb
