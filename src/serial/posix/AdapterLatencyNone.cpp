// Adapter latency timers are read from Linux's sysfs; elsewhere on POSIX no
// port has one that can be seen.
#include "serial/AdapterLatency.h"

namespace ktrb {

const int kToleratedAdapterLatencyMs = kLowAdapterLatencyMs;

std::optional<int> ReadAdapterLatency(const std::string&) { return std::nullopt; }

LatencyChange SetAdapterLatency(const std::string&, int) { return {LatencyChange::Outcome::NoTimer, {}}; }

}  // namespace ktrb
