#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ktrb::cli {

// --simulate [FAULTS]: a simulated radio inside the process, on a
// pseudo-terminal in a temporary directory, for the write to talk to. FAULTS
// is the simulated radio's list of faults (sim/Faults.h), such as
// "nak-block=5,line-rate"; the radio serves 1 + the --retries count attempts
// unless the list says sessions=N. Each fault fires once, so that a retry
// can succeed.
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
