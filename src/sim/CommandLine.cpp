/*
 * Turns ktrb583-sim's typed options into SimOptions by handing each given value to ApplyFault
 * under the fault of the same name, so the command line and the fault lists share one set of
 * checks and messages.
 */
#include "sim/CommandLine.h"

#include <optional>
#include <string_view>

#include "sim/Faults.h"

namespace ktrb::sim {

bool ToOptions(const CommandLine& commandLine, SimOptions& options, std::string& error)
{
    if (commandLine.link.empty()) {
        error = "--link : expected a path for the link to the simulated port";
        return false;
    }
    const auto apply = [&](const char* name, std::optional<std::string_view> value) {
        const std::optional<FaultError> refused = ApplyFault(options, name, value);
        if (refused) error = "--" + refused->name + " " + refused->value + ": expected " + refused->expected;
        return !refused;
    };
    // An empty text is an option not given; a switch is applied only when set, and without a
    // value, since ApplyFault refuses a switch given one.
    const auto valued = [&](const char* name, const std::string& text) { return text.empty() || apply(name, text); };
    const auto flag = [&](const char* name, bool set) { return !set || apply(name, std::nullopt); };
    // The chain stops at the first refused option, so error names only that one.
    return valued("sync-rates", commandLine.syncRates) && flag("silent", commandLine.silent) &&
           valued("bad-e6", commandLine.badE6) && valued("nak-block", commandLine.nakBlock) &&
           valued("unplug-after-block", commandLine.unplugAfterBlock) && valued("ack-error", commandLine.ackError) &&
           valued("slow40", commandLine.slow40) && valued("noise", commandLine.noise) &&
           valued("lose-reply", commandLine.loseReply) && flag("line-rate", commandLine.lineRate) &&
           valued("adapter-latency", commandLine.adapterLatency) && valued("sessions", commandLine.sessions);
}

}  // namespace ktrb::sim
