#pragma once

#include <cstdint>

#include <memory>

#include "app/ConfigPresenter.h"
#include "serial/MemoryCable.h"
#include "serial/Port.h"
#include "sim/CableRadio.h"
#include "state/ProgramState.h"

namespace ktrb {

// The simulated radio inside the page, for trying the page without a radio:
// the simulator's radio at the far end of a cable in memory (as --simulate
// has it on Windows), chosen in Configure as COM99 "Simulated radio" (never
// by itself). It has no thread: it answers on the writer's, in the
// machine's time, as the writer looks at the line.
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
    MemoryCable cable_;
    std::unique_ptr<sim::CableRadio> radio_;
};

}  // namespace ktrb
