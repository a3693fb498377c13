/*
 * Starts the simulated radio on an in-memory cable when constructed. Its port factory gives the
 * cable's end when port 99 is chosen and a TCRsDrv otherwise, and its lister adds the simulated
 * entry after the real ports.
 */
#include "shell/web/InPageRadio.h"

#include <climits>
#include <memory>

#include "serial/ComPorts.h"
#include "serial/TCRsDrv.h"

namespace ktrb {

namespace {

sim::SimOptions Options()
{
    sim::SimOptions options;
    options.sessions = INT_MAX;  // serves every attempt of the visit
    return options;
}

}  // namespace

InPageRadio::InPageRadio() : radio_(std::make_unique<sim::CableRadio>(Options(), cable_)) { radio_->Start(); }

PortFactory InPageRadio::Ports(const ProgramState& state) const
{
    // Captures this and state by reference and reads ComPortNo at each call, not when the factory
    // is made.
    return [this, &state]() -> std::unique_ptr<Port> {
        if (state.ComPortNo == kPortNumber) return cable_.MakePort();
        return std::make_unique<TCRsDrv>();
    };
}

PortLister InPageRadio::PortList()
{
    return [](std::vector<std::string>& list) {
        ListComPorts(list);
        list.push_back(kEntryText);
    };
}

}  // namespace ktrb
