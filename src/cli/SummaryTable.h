#pragma once

#include <string>
#include <vector>

#include "writer/RadioResult.h"

namespace ktrb::cli {

// How one radio's write ended, in a few words: "written, the sums match",
// "failed in ProgramImage: ...", "cancelled (Ctrl-C); ...".
std::string OutcomeText(const RadioResult& result);

// The table after a write to several radios, one row per radio: port,
// outcome, attempts, PC sum, radio sum, time. Then, for each radio that was
// written but whose sum differs or was not read, a line that says so, and
// for each simulated radio its own account. For standard output, where a
// single radio's write puts its sums and verdict.
std::string SummaryTable(const std::vector<RadioResult>& results);

// For each radio whose write failed or was cancelled, a line with the
// reason (and one with advice). For standard error, where a single radio's
// write explains its failure.
std::string SummaryFailures(const std::vector<RadioResult>& results);

}  // namespace ktrb::cli
