/*
 * Turns a radio's write results into words and exit codes: the JSON name of each outcome, the text
 * of a failed attempt or of a cancel, and the eight-digit sum found in a radio's text. ExitCode
 * ranks a whole batch. One cancel outranks any failure, and a failure outranks a sum that differs
 * or was not read.
 */
#include "cli/RadioResult.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "cli/Command.h"

namespace ktrb::cli {

const char* OutcomeName(RadioOutcome outcome)
{
    switch (outcome) {
        case RadioOutcome::Written: return "written";
        case RadioOutcome::SumsDiffer: return "sums_differ";
        case RadioOutcome::SumNotRead: return "sum_not_read";
        case RadioOutcome::Failed: return "failed";
        case RadioOutcome::Cancelled: return "cancelled";
    }
    // Reached only for a value that is none of the enumerators; it is reported as a failure.
    return "failed";
}

std::string FailureText(const AttemptFailure& failure)
{
    std::string text = "failed in " + failure.step;
    // A result of 0 or 1 adds no code. Only the low byte is shown, so a result of 0x1A5 prints as
    // 0xA5.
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
        // A cancel before programming began falls through to the general text below.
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
        // run counts consecutive hex digits. A match needs exactly eight, ended by the text's end
        // or a non-hex byte. So "sum 1234ABCD." gives 1234ABCD, while a run of nine digits is
        // skipped entirely.
        run = std::isxdigit(static_cast<unsigned char>(text[i])) ? run + 1 : 0;
        if (run == 8 && (i + 1 == text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])))) {
            return text.substr(i - 7, 8);
        }
    }
    return {};
}

int ExitCode(const std::vector<RadioResult>& results)
{
    const auto any = [&results](auto test) { return std::any_of(results.begin(), results.end(), test); };
    if (any([](const RadioResult& r) { return r.outcome == RadioOutcome::Cancelled; })) return kExitCancelled;
    if (any([](const RadioResult& r) { return r.outcome == RadioOutcome::Failed; })) {
        // The general failure code is used only when no radio in the batch was sent anything.
        // Otherwise it is a failed write.
        const bool noneSent =
            std::all_of(results.begin(), results.end(), [](const RadioResult& r) { return r.nothingSent; });
        return noneSent ? kExitFailure : kExitWriteFailed;
    }
    // An empty memoryMatches does not compare equal to false. So only a simulated memory known to
    // differ counts here, alongside outcomes short of written.
    if (any([](const RadioResult& r) { return r.outcome != RadioOutcome::Written || r.memoryMatches == false; })) {
        return kExitSumsDiffer;
    }
    return kExitSuccess;
}

}  // namespace ktrb::cli
