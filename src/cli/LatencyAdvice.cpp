/*
 * Turns a USB adapter's latency timer into advice for a write. It picks the name to read the timer
 * under, computes the most extra time the timer can add over a number of blocks, and builds one
 * line naming the command that lowers it, plus the lasting fix where the system has one.
 * AdapterLatencyAdvice combines these and gives a line only when the timer reads above
 * kToleratedAdapterLatencyMs.
 */
#include "cli/LatencyAdvice.h"

#include <cstdio>

#include "cli/LatencyFix.h"
#include "cli/TerminalWriteUi.h"
#include "serial/AdapterLatency.h"

namespace ktrb::cli {

std::string LatencyPortName(const PortTarget& target)
{
    // A target with faults is a simulated radio with no adapter, so the name is empty and
    // AdapterLatencyAdvice gives nothing.
    if (target.faults) return {};
    return target.portOverride.empty() ? target.label : target.portOverride;
}

// The block count is widened to double before multiplying, so the product cannot overflow int; 16
// ms over 1000 blocks gives 16 s.
double LatencyCostSeconds(int latencyMs, int blocks) { return latencyMs * static_cast<double>(blocks) / 1000.0; }

namespace {

constexpr double kMinuteSeconds = 60;

// "1.5 s" under a minute, else "1:06".
std::string DurationText(double seconds)
{
    // For example, 66 seconds goes to TerminalWriteUi::Clock, while 1.54 seconds prints as "1.5
    // s".
    if (seconds >= kMinuteSeconds) return TerminalWriteUi::Clock(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

}  // namespace

std::string LatencyText(int latencyMs) { return "latency " + std::to_string(latencyMs) + " ms"; }

std::string SlowAdapterAdvice(const std::string& portLabel, int latencyMs, int blocks)
{
    std::string advice = portLabel + ": the USB adapter holds each reply of the radio up to " +
                         std::to_string(latencyMs) + " ms (its latency timer), which makes this write up to " +
                         DurationText(LatencyCostSeconds(latencyMs, blocks)) + " longer; \"ktrb583-cli latency " +
                         portLabel + " --set " + std::to_string(kLowAdapterLatencyMs) + "\" lowers it";
    if (const std::string lasting = LastingLatencyFix(); !lasting.empty()) advice += "; " + lasting;
    return advice;
}

std::optional<std::string> AdapterLatencyAdvice(const PortTarget& target, int blocks)
{
    const std::string port = LatencyPortName(target);
    if (port.empty()) return std::nullopt;
    const std::optional<int> latency = ReadAdapterLatency(port);
    // A port whose timer cannot be read also gives nothing.
    if (!latency || *latency <= kToleratedAdapterLatencyMs) return std::nullopt;
    // The timer is read under the resolved port name, but the message names the port by its label.
    return SlowAdapterAdvice(target.label, *latency, blocks);
}

}  // namespace ktrb::cli
