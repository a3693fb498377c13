#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sim/SimOptions.h"

namespace ktrb::sim {

// The simulated radio's faults in words, one syntax for every front end: a
// comma-separated list of NAME or NAME=VALUE, such as "nak-block=5,line-rate".
//   silent                 answers nothing
//   sync-rates=R[:R...]    answers the synchronisation only at these bit rates (1 to 4000000)
//   bad-e6=BYTE            answers 0x55 with BYTE instead of 0xE6
//   nak-block=N            refuses programming block N (0 to 4095) with 0x15
//   unplug-after-block=N   pulls the cable after block N (0 to 4095), then plugs it in again
//   ack-error=CMD:CODE     refuses command CMD (0x10 0x11 0x3F 0x4D 0x43 0x40) with 0x90 and CODE
//   slow40=SECONDS         answers 0x40 only after SECONDS (0 to 3600)
//   noise=N                leaves N (0 to 2048) garbage bytes waiting before the handshake
//   lose-reply=CMD         loses the reply to command CMD on the line (0x50: the end block's)
//   line-rate              takes the time the bytes would take on a real line
//   adapter-latency=MS     hands replies over as a USB adapter's latency timer does (0 to 255; FTDI's default is 16)
//   sessions=N             serves N attempts (1 to 1000000)
// Numbers are decimal or, after "0x", hexadecimal; seconds are decimal with
// a full stop, whatever the locale. A list of rates may also be separated by
// commas where no list of faults is around it (ktrb583-sim --sync-rates).

// The faults as a list for messages: "silent, sync-rates=R[:R], bad-e6=BYTE, ...".
extern const char* const kFaultList;

// Why a fault was refused.
struct FaultError {
    bool unknown = false;  // no such fault, or a switch given a value
    std::string item;      // the fault as written: "nak-block=x"
    std::string name;      // "nak-block"
    std::string value;     // "x"
    std::string expected;  // what the value must be: "a block number 0 to 4095"
};

// One fault, applied to options. value: the text after "=", nothing when the
// fault was written without one.
std::optional<FaultError> ApplyFault(SimOptions& options, std::string_view name, std::optional<std::string_view> value);

// A list of faults over the given options; empty items are passed over and a
// later fault of the same name wins. error: the first fault refused.
struct ParsedFaults {
    SimOptions options;
    std::optional<FaultError> error;
};
ParsedFaults ParseFaults(std::string_view faults, SimOptions options = {});

}  // namespace ktrb::sim
