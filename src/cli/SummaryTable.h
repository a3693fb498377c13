#pragma once

#include <string>
#include <vector>

#include "writer/RadioResult.h"

namespace ktrb::cli {

// How one radio's write ended, in a few words: "written, the sums match",
// "failed in ProgramImage: ...", "cancelled (Ctrl-C); ...".
std::string OutcomeText(const RadioResult& result);

// The table after a write to several radios, one row per radio: port,
// outcome, attempts, PC sum, radio sum, time. Then, for each radio that
// was not written, a line with the reason (and advice), and for each
// simulated radio its own account.
std::string SummaryTable(const std::vector<RadioResult>& results);

}  // namespace ktrb::cli
