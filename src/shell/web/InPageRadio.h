#pragma once

#include <cstdint>

#include "app/ConfigPresenter.h"
#include "serial/MemoryCable.h"
#include "serial/Port.h"
#include "sim/BootProgram.h"
#include "state/ProgramState.h"

namespace ktrb {

// The simulated radio inside the page, for trying the page without a radio:
// the simulator's boot program at the far end of a cable in memory, chosen in
// Configure as COM99 "Simulated radio" (never by itself). It answers on the
// writer's own thread, as each byte is sent, at once.
class InPageRadio {
public:
    static constexpr std::int32_t kPortNumber = 99;
    static constexpr const char* kEntryText = "COM99   (Simulated radio)";

    InPageRadio();

    // Each opening's port: this radio's when COM99 is chosen, else the browser's.
    PortFactory Ports(const ProgramState& state) const;
    // The browser's ports, then this radio.
    static PortLister PortList();

private:
    void Answer();

    MemoryCable cable_;
    sim::BootProgram program_;
};

}  // namespace ktrb
