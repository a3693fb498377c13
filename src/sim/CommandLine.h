#pragma once

#include <string>

#include "sim/SimOptions.h"

namespace ktrb::sim {

// ktrb583-sim's options as typed; an empty text is an option not given.
struct CommandLine {
    std::string link;
    std::string syncRates;  // "9600:4800" (or "9600,4800")
    bool silent = false;
    std::string badE6;             // a byte: "0x3F" or "63"
    std::string nakBlock;          // a block number
    std::string unplugAfterBlock;  // a block number
    std::string ackError;          // "CMD:CODE", two bytes
    std::string slow40;            // seconds
    std::string noise;             // a byte count
    std::string loseReply;         // a command byte whose reply is lost once
    bool lineRate = false;
    std::string adapterLatency;  // milliseconds of the USB adapter's latency timer
    std::string sessions;        // attempts to serve
    std::string dump;            // file for the flash
    std::string report;          // file for the JSON summary
};

// Checks every value, each as the fault of the same name (sim/Faults.h); on
// failure error says which option and why.
bool ToOptions(const CommandLine& commandLine, SimOptions& options, std::string& error);

}  // namespace ktrb::sim
