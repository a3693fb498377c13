/*
 * Turns a --simulate FAULTS text into simulator options, or into a usage message, and renders the
 * simulated radio's report as one summary line.
 */
#include "cli/WriteSimulation.h"

#include "sim/Faults.h"

namespace ktrb::cli {

bool SimOptionsFromFaults(const std::string& faults, int retries, sim::SimOptions& options, std::string& error)
{
    sim::SimOptions defaults;
    // One session per attempt by default, so --retries 2 gives 3 sessions unless the list says
    // sessions=N.
    defaults.sessions = retries + 1;
    sim::ParsedFaults parsed = sim::ParseFaults(faults, defaults);
    if (parsed.error) {
        // Unknown names list the known faults, while a known name with a bad value quotes the
        // offending item.
        error = parsed.error->unknown
                    ? "--simulate: unknown fault \"" + parsed.error->item + "\" (known: " + sim::kFaultList + ")"
                    : "--simulate: bad value in \"" + parsed.error->item + "\"";
        return false;
    }
    options = std::move(parsed.options);
    return true;
}

std::string SimulationSummary(const sim::SimReport& report)
{
    // For example: "simulated radio: 4 blocks programmed, 2 attempt(s) served, fault nak-block".
    std::string text = "simulated radio: " + std::to_string(report.blocks) + " blocks programmed, " +
                       std::to_string(report.sessionsServed) + " attempt(s) served";
    for (const std::string& fault : report.faultsHit) text += ", fault " + fault;
    return text;
}

}  // namespace ktrb::cli
