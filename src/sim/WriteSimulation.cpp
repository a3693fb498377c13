/*
 * Builds the simulated radio's options from a fault list and, once a write is over, stops the
 * radio and sums up what it saw.
 */
#include "sim/WriteSimulation.h"

#include <chrono>

#include "sim/Faults.h"

namespace ktrb::sim {

namespace {

constexpr auto kFinishTimeout = std::chrono::seconds(5);  // for the radio to answer its last byte

}  // namespace

bool SimOptionsFromFaults(const std::string& faults, int retries, sim::SimOptions& options, std::string& error)
{
    sim::SimOptions defaults;
    // One attempt plus one per retry: retries 2 gives 3 sessions.
    defaults.sessions = retries + 1;
    sim::ParsedFaults parsed = sim::ParseFaults(faults, defaults);
    // An unknown fault name and a bad value get different messages; options is left untouched on
    // either.
    if (parsed.error) {
        error = parsed.error->unknown
                    ? "--simulate: unknown fault \"" + parsed.error->item + "\" (known: " + sim::kFaultList + ")"
                    : "--simulate: bad value in \"" + parsed.error->item + "\"";
        return false;
    }
    options = std::move(parsed.options);
    return true;
}

void WriteSimulation::Finish()
{
    // The stop comes first, and the wait is bounded; Finish returns even when the radio is not yet
    // done.
    radio_->RequestStop();
    radio_->WaitDone(kFinishTimeout);
}

std::string WriteSimulation::Summary() const
{
    const sim::SimReport report = radio_->Report();
    std::string text = "simulated radio: " + std::to_string(report.blocks) + " blocks programmed, " +
                       std::to_string(report.sessionsServed) + " attempt(s) served";
    for (const std::string& fault : report.faultsHit) text += ", fault " + fault;
    return text;
}

}  // namespace ktrb::sim
