#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ktrb::cli {

// --simulate [FAULTS]: a simulated radio inside the process, on a
// pseudo-terminal in a temporary directory, for the write to talk to.
//
// FAULTS is a comma-separated list of switches:
//   silent                 answers nothing (the write fails after about half a minute)
//   sync-rates=R[:R...]    answers the synchronisation only at these bit rates (default 9600)
//   bad-e6=BYTE            answers 0x55 with BYTE instead of 0xE6
//   nak-block=N            refuses programming block N with 0x15
//   unplug-after-block=N   pulls the cable after block N (and plugs it in again)
//   ack-error=CMD:CODE     refuses command CMD with 0x90 and error code CODE
//   slow40=SECONDS         answers 0x40 only after this time
//   noise=N                leaves N garbage bytes waiting before the handshake
//   lose-reply=CMD         loses the reply to command CMD on the line (0x50: the end block's)
//   line-rate              takes the time the bytes would take on a real line
//   sessions=N             serves N attempts (default: 1 + the --retries count)
// Numbers are decimal or hexadecimal ("0x21", "$21"). Each fault fires once,
// so that a retry can succeed.
class WriteSimulation {
public:
    virtual ~WriteSimulation() = default;

    // Starts the radio; nullptr with the reason in error for bad FAULTS (or
    // where simulation is not available).
    static std::unique_ptr<WriteSimulation> Start(const std::string& faults, int retries, std::string& error);

    // The device path the writer opens.
    virtual const std::string& PortPath() const = 0;
    // Lets the radio finish and stops it.
    virtual void Finish() = 0;
    // The radio's memory after the write (512 KiB).
    virtual std::vector<std::uint8_t> Flash() const = 0;
    // The radio's own account of the run, one line.
    virtual std::string Summary() const = 0;
};

}  // namespace ktrb::cli
