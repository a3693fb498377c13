#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "serial/Port.h"
#include "sim/Radio.h"

namespace ktrb::sim {

// --simulate [FAULTS]: a simulated radio inside the process for the write to
// talk to: on POSIX on a pseudo-terminal in a temporary directory, through
// the real driver; on Windows on a cable in memory. FAULTS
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

    // The ports the writer opens.
    virtual PortFactory Ports() const = 0;
    // The device path the writer opens; empty for a cable in memory.
    virtual const std::string& PortPath() const = 0;
    // Lets the radio finish and stops it.
    void Finish();
    // The radio's memory after the write (512 KiB).
    std::vector<std::uint8_t> Flash() const { return radio_->Flash(); }
    // The radio's own account of the run, one line.
    std::string Summary() const;

protected:
    // The derived class's radio, named once it is built (in its constructor's body).
    void SetRadio(sim::Radio& radio) { radio_ = &radio; }

private:
    sim::Radio* radio_ = nullptr;
};

// For the systems' Start: the radio's options from FAULTS (false with the
// reason in error).
bool SimOptionsFromFaults(const std::string& faults, int retries, sim::SimOptions& options, std::string& error);

}  // namespace ktrb::sim
