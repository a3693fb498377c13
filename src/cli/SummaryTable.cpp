/*
 * Renders a batch's results as text. For standard output it gives a padded table with one row per
 * radio, then lines for sums that differ or were not read and for each result with a memory
 * comparison. For standard error it gives the failure lines. Column widths come from the longest
 * cell, headers included. Attempts and time are right-aligned, and the last column gets no
 * trailing padding. Port names and texts go through Printable, so control bytes cannot split
 * lines.
 */
#include "cli/SummaryTable.h"

#include <algorithm>
#include <array>

#include "cli/Printable.h"
#include "cli/TerminalWriteUi.h"

namespace ktrb::cli {

namespace {

constexpr std::size_t kColumns = 6;
constexpr const char* kNoSum = "-";  // a radio sum that was not read

using Row = std::array<std::string, kColumns>;

// The outcome as the table shows it: the JSON's word with spaces.
std::string OutcomeWords(RadioOutcome outcome)
{
    std::string words = OutcomeName(outcome);
    std::replace(words.begin(), words.end(), '_', ' ');
    return words;
}

}  // namespace

std::string OutcomeText(const RadioResult& r)
{
    // Clock rounds to whole seconds: 83.6 s shows as 1:24.
    const std::string time = " (" + TerminalWriteUi::Clock(r.seconds) + ")";
    switch (r.outcome) {
        case RadioOutcome::Written: return "written, the sums match" + time;
        case RadioOutcome::SumsDiffer:
            return "written, but the radio's sum " + r.radioSum + " is not the image's " + r.pcSum + time;
        case RadioOutcome::SumNotRead: return "written, but the radio did not report its sum" + time;
        case RadioOutcome::Failed:
            // A failure shows no time. An empty step drops the " in ..." part.
            return "failed" + (r.step.empty() ? std::string() : " in " + r.step) + ": " + r.reason;
        // A cancel shows its reason alone, with no time added.
        case RadioOutcome::Cancelled: return r.reason;
    }
    return {};
}

std::string SummaryTable(const std::vector<RadioResult>& results)
{
    std::vector<Row> rows{{"port", "outcome", "attempts", "PC sum", "radio sum", "time"}};
    for (const RadioResult& r : results) {
        rows.push_back({Printable(r.port), OutcomeWords(r.outcome), std::to_string(r.attempts), r.pcSum,
                        r.radioSum.empty() ? kNoSum : r.radioSum, TerminalWriteUi::Clock(r.seconds)});
    }
    std::array<std::size_t, kColumns> widths{};
    for (const Row& row : rows) {
        for (std::size_t c = 0; c < kColumns; ++c) widths[c] = std::max(widths[c], row[c].size());
    }
    std::string table;
    for (const Row& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < kColumns; ++c) {
            // This never underflows, because each width is at least the size of every cell in its
            // column.
            const std::size_t pad = widths[c] - row[c].size();
            const bool rightAligned = c == 2 || c == 5;  // attempts, time
            if (rightAligned) line.append(pad, ' ');
            line += row[c];
            if (!rightAligned && c + 1 < kColumns) line.append(pad, ' ');
            if (c + 1 < kColumns) line += "  ";
        }
        table += line + '\n';
    }
    for (const RadioResult& r : results) {
        if (r.outcome == RadioOutcome::SumsDiffer || r.outcome == RadioOutcome::SumNotRead) {
            table += Printable(r.port + ": " + OutcomeText(r)) + '\n';
        }
        // Only results whose memoryMatches holds a value get a simulation line.
        if (!r.memoryMatches) continue;
        table += Printable(r.port + ": " + r.simulationSummary);
        // After a failure the memory cannot hold the image; after a write it must.
        const bool programmed = r.outcome != RadioOutcome::Failed && r.outcome != RadioOutcome::Cancelled;
        if (programmed) {
            table += std::string("; its memory ") + (*r.memoryMatches ? "equals" : "differs from") + " the image";
        }
        table += '\n';
    }
    return table;
}

std::string SummaryFailures(const std::vector<RadioResult>& results)
{
    std::string lines;
    for (const RadioResult& r : results) {
        if (r.outcome != RadioOutcome::Failed && r.outcome != RadioOutcome::Cancelled) continue;
        lines += Printable(r.port + ": " + OutcomeText(r)) + '\n';
        // The advice line is added only when there is advice.
        if (!r.advice.empty()) lines += Printable(r.port + ": " + r.advice) + '\n';
    }
    return lines;
}

}  // namespace ktrb::cli
