#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "radio/WriteFirmware.h"
#include "radio/WriteUi.h"

namespace ktrb {

// What came of the write to one radio, as a summary or a JSON document tells it.
enum class RadioOutcome {
    Written,     // programmed, and the radio's sum equals the image's
    SumsDiffer,  // programmed, but the radio reports another sum
    SumNotRead,  // programmed, but the radio did not report its sum
    Failed,      // an attempt failed and no retry was left (or the file could not be read)
    Cancelled,   // Ctrl-C
};

// "written", "sums_differ", "sum_not_read", "failed", "cancelled".
const char* OutcomeName(RadioOutcome outcome);

struct RadioResult {
    std::string port;    // as the user named it: "COM33", "/dev/ttyUSB0", "sim2"
    std::string device;  // the device behind it; empty when the port name is all there is
    RadioOutcome outcome = RadioOutcome::Failed;
    int attempts = 0;                     // attempts started, also one that could not read the file
    std::int32_t blocksAcknowledged = 0;  // the most programming blocks the radio acknowledged in one attempt
    std::string pcSum;                    // eight hex digits of the image's sum
    std::string radioSum;                 // eight hex digits of the radio's sum; empty when not read
    double seconds = 0;                   // from the start of the write to its end, retries included
    bool nothingSent = false;             // ended before the port was opened (the file had become unreadable)

    // Why a failed or cancelled write ended.
    std::string step;              // the step it ended in ("ProgramImage"); empty when unknown
    std::optional<int> radioCode;  // the error code the radio reported
    std::optional<int> portCode;   // the system's error number behind a port failure
    std::string reason;            // in words
    std::string advice;            // what to do about a port error; empty when none

    // A simulated radio's account: whether its memory equals the image (and
    // where it first differs), and one line.
    std::optional<bool> memoryMatches;
    std::size_t firstMemoryDifference = 0;
    std::string simulationSummary;
};

// The radio's result from the write procedure's account of it. `pcSum` is
// the image's sum, `chipSumText` the radio's as the write read it (empty
// when it was not read), `cancelledBy` what interrupted the write in words
// ("Ctrl-C", "SIGTERM"), nothing when no interruption ended it.
RadioResult ResultOfWrite(const WriteResult& write, std::uint32_t pcSum, const std::string& chipSumText,
                          const std::optional<std::string>& cancelledBy);

// "failed in ProgramImage (radio error code 0x21): the radio refused ..."
std::string FailureText(const AttemptFailure& failure);

// What a Ctrl-C (or the signal `by` names) left behind, by how far the radio got.
std::string CancelledText(Programming reached, const std::string& by = "Ctrl-C");

// The eight hex digits of a sum text ("CHECKSUM\r\n        0556D4C7 (PC)"), or empty when it holds none.
std::string SumDigits(const std::string& text);

}  // namespace ktrb
