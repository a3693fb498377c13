#pragma once

#include <optional>
#include <string>

#include "writer/PortTarget.h"

namespace ktrb::cli {

// A USB adapter's latency timer (serial/AdapterLatency.h) costs a write up
// to that long on every block: the radio acknowledges each block with one
// byte, and the adapter holds that byte back.

// The name under which the adapter's latency is read for a target: its
// device path, else "COMn". Empty for a simulated radio.
std::string LatencyPortName(const PortTarget& target);

// The write's cost of latencyMs on `blocks` blocks, at most, in seconds.
double LatencyCostSeconds(int latencyMs, int blocks);

// One line for a write through an adapter that holds replies latencyMs:
// what it costs and the command that lowers it (on Linux also the udev rule
// that keeps it low).
std::string SlowAdapterAdvice(const std::string& portLabel, int latencyMs, int blocks);

// That line, when the target's adapter holds replies longer than the
// system tolerates; nothing otherwise.
std::optional<std::string> AdapterLatencyAdvice(const PortTarget& target, int blocks);

// What the command line says of a latency: "latency 16 ms".
std::string LatencyText(int latencyMs);

}  // namespace ktrb::cli
