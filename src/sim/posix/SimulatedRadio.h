#pragma once

#include <chrono>
#include <string>

#include "sim/Radio.h"

namespace ktrb::sim {

class PtyLine;

// The simulated radio behind a pseudo-terminal. The slave side is offered to
// the writer through a symbolic link; the radio's side runs on a thread of
// its own (Start) or in the caller's thread (Open, then Run).
class SimulatedRadio : public LineRadio {
public:
    explicit SimulatedRadio(SimOptions options);
    ~SimulatedRadio() override;  // stops the thread, removes the link

    // Opens the pty, points linkPath at its slave and serves on a background thread.
    bool Start(const std::string& linkPath, std::string& error);
    // Opens the pty and points linkPath at its slave; Run then serves.
    bool Open(const std::string& linkPath, std::string& error);

    // The current slave device; it changes when a pulled cable is plugged in again.
    std::string SlavePath() const;

private:
    PtyLine& Pty() const;
};

}  // namespace ktrb::sim
