/*
 * Turns the write procedure's account into one radio's result for summaries and JSON, and words
 * failures and cancellations. ResultOfWrite first copies the last failed attempt's details, and
 * the outcome then decides which of them survive. A written radio clears them and compares sums, a
 * file error replaces them with the file's reason, and a stopped write keeps them unless an
 * interruption ended it. SumDigits takes the radio's sum out of its text for that comparison.
 */
#include "writer/RadioResult.h"

#include <cctype>
#include <cstdio>

#include "image/ImageFile.h"
#include "writer/PortHints.h"

namespace ktrb {

const char* OutcomeName(RadioOutcome outcome)
{
    switch (outcome) {
        case RadioOutcome::Written: return "written";
        case RadioOutcome::SumsDiffer: return "sums_differ";
        case RadioOutcome::SumNotRead: return "sum_not_read";
        case RadioOutcome::Failed: return "failed";
        case RadioOutcome::Cancelled: return "cancelled";
    }
    // Reached only for a value outside the enumeration.
    return "failed";
}

RadioResult ResultOfWrite(const WriteResult& write, std::uint32_t pcSum, const std::string& chipSumText,
                          const std::optional<std::string>& cancelledBy)
{
    RadioResult r;
    r.attempts = write.attempts;
    r.blocksAcknowledged = write.blocksAcknowledged;
    r.pcSum = SumHex(pcSum);
    if (write.lastFailure) {
        const AttemptFailure& failure = *write.lastFailure;
        r.step = failure.step;
        // Only results above 1 count as a radio code, and only their low byte is kept: 0x121 gives
        // 0x21.
        if (failure.result > 1) r.radioCode = failure.result & 0xFF;
        if (failure.systemError != 0) r.portCode = failure.systemError;
        // A detail text takes the place of the generated wording.
        r.reason = failure.detail.empty() ? FailureText(failure) : failure.detail;
        r.advice = PortErrorHint(failure.detail, failure.systemError);
    }

    switch (write.outcome) {
        case WriteOutcome::Written:
            r.radioSum = SumDigits(chipSumText);
            // An empty radio sum means it was not read; otherwise the two digit strings are
            // compared.
            r.outcome = r.radioSum.empty()      ? RadioOutcome::SumNotRead
                        : r.radioSum == r.pcSum ? RadioOutcome::Written
                                                : RadioOutcome::SumsDiffer;
            // A written radio reports no failure, even when an earlier attempt left one.
            r.step.clear();
            r.radioCode.reset();
            r.portCode.reset();
            r.reason.clear();
            r.advice.clear();
            break;
        case WriteOutcome::FileError:
        case WriteOutcome::FileErrorInTransfer:
            r.outcome = RadioOutcome::Failed;
            // File errors name the step ReadImageFile and carry no radio or port code.
            r.nothingSent = write.NothingSent();
            r.step = "ReadImageFile";
            r.radioCode.reset();
            r.portCode.reset();
            r.reason = write.fileError;
            r.advice.clear();
            break;
        case WriteOutcome::Stopped:
        case WriteOutcome::GaveUp:
        case WriteOutcome::None:
            // None is treated like Stopped and GaveUp: failed, unless an interruption ended it.
            r.outcome = cancelledBy ? RadioOutcome::Cancelled : RadioOutcome::Failed;
            if (cancelledBy) {
                r.reason = CancelledText(write.programming, *cancelledBy);
                r.advice.clear();
            }
            break;
    }
    return r;
}

std::string FailureText(const AttemptFailure& failure)
{
    std::string text = "failed in " + failure.step;
    // Uses the same rule as ResultOfWrite (above 1), printed as two upper-case hex digits of the
    // low byte.
    if (failure.result > 1) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(failure.result) & 0xFFu);
        text += " (radio error code " + std::string(code) + ")";
    }
    if (!failure.detail.empty()) text += ": " + failure.detail;
    return text;
}

std::string CancelledText(Programming reached, const std::string& by)
{
    const std::string cancelled = "cancelled (" + by + "); ";
    switch (reached) {
        // NotBegun falls through to the general sentence after the switch.
        case Programming::NotBegun: break;
        case Programming::Begun: return cancelled + "the radio is not completely written: write it again";
        case Programming::Done:
            return cancelled + "the image was programmed and acknowledged, but the radio's sum was not read";
    }
    return cancelled + "the write did not finish";
}

std::string SumDigits(const std::string& text)
{
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Counts the current run of hex digits and accepts only a run of exactly eight. On the
        // eighth digit, the next character must end the run. From "CHECKSUM\r\n 0556D4C7 (PC)" it
        // returns "0556D4C7"; a run of nine digits yields nothing.
        run = std::isxdigit(static_cast<unsigned char>(text[i])) ? run + 1 : 0;
        if (run == 8 && (i + 1 == text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])))) {
            return text.substr(i - 7, 8);
        }
    }
    return {};
}

}  // namespace ktrb
