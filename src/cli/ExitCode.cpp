/*
 * Picks a single exit code for a batch by precedence: any cancel gives 130, then any failure, then
 * any unwritten radio or mismatched sum gives 3, and otherwise 0. Among failures, 2 is chosen only
 * when every result, including written ones, sent nothing. For example, one failed radio next to
 * one written radio gives 4.
 */
#include "cli/ExitCode.h"

#include <algorithm>

namespace ktrb::cli {

int ExitCode(const std::vector<RadioResult>& results)
{
    const auto any = [&results](auto test) { return std::any_of(results.begin(), results.end(), test); };
    if (any([](const RadioResult& r) { return r.outcome == RadioOutcome::Cancelled; })) return kExitCancelled;
    if (any([](const RadioResult& r) { return r.outcome == RadioOutcome::Failed; })) {
        const bool noneSent =
            std::all_of(results.begin(), results.end(), [](const RadioResult& r) { return r.nothingSent; });
        return noneSent ? kExitFailure : kExitWriteFailed;
    }
    if (any([](const RadioResult& r) { return r.outcome != RadioOutcome::Written || r.memoryMatches == false; })) {
        return kExitSumsDiffer;
    }
    return kExitSuccess;
}

}  // namespace ktrb::cli
