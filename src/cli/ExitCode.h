#pragma once

#include <vector>

#include "cli/Command.h"
#include "writer/RadioResult.h"

namespace ktrb::cli {

constexpr int kExitSumsDiffer = 3;   // written, but a radio's sum is not the image's (or was not read)
constexpr int kExitWriteFailed = 4;  // a radio did not answer, or an attempt failed
constexpr int kExitCancelled = 130;  // Ctrl-C, as a shell reports SIGINT
// Written and the sums match, but the JSON document could not be written at
// the end (a full disk): the result of the write is on stderr, and the code
// is neither success nor "nothing sent".
constexpr int kExitJsonFailed = 5;

// The exit code of a write to these radios: 130 when any was cancelled by
// Ctrl-C; else 4 when any failed (2 when every one failed before sending
// anything, as for a bad file); else 3 when a sum differs or was not read,
// or a simulated radio's memory differs; else 0.
int ExitCode(const std::vector<RadioResult>& results);

}  // namespace ktrb::cli
