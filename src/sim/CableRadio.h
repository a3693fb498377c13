#pragma once

#include "serial/MemoryCable.h"
#include "sim/Radio.h"

namespace ktrb::sim {

// The simulated radio at the far end of a cable in memory: the writer opens
// the cable's ports (MemoryCable::Ports) instead of a serial device. Runs on
// every system. A new radio plugs a fresh cable in; pulling it
// (unplug-after-block) fails the writer's open port, and the next opening
// finds it plugged in again while attempts are left to serve.
class CableRadio : public Radio {
public:
    CableRadio(SimOptions options, MemoryCable cable);
    ~CableRadio() override;

    // Puts the noise on the line and serves on a thread of its own.
    void Start();
};

}  // namespace ktrb::sim
