#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ktrb {

// A radio to write to: a port the user named, or a simulated radio.
struct PortTarget {
    std::string label;                  // in lines and tables: "COM33", "/dev/ttyUSB0", "sim2"
    std::string shown;                  // in "Writing ... to ...": "COM33 (/dev/ttyUSB0)", "a simulated radio"
    std::string device;                 // the device behind it, for the JSON; empty when the label is all there is
    std::int32_t comPortNo = 0;         // the port number of a "COMn" or bare number; 0 for a device path
    std::string portOverride;           // a device path the link opens instead of COMn
    std::optional<std::string> faults;  // a simulated radio's FAULTS; nothing for a real port
};

// The target for a --port text: "COMn" (any letter case), a bare number or a
// device path. Nothing when the text is none of these.
std::optional<PortTarget> PortTargetFor(const std::string& text);

// A simulated radio, the index-th (from 1) of the command line.
PortTarget SimulatedTarget(int index, const std::string& faults);

// Every listed port that has an interface cable kind, in list order.
std::vector<PortTarget> CablePortTargets();

// What tells two targets apart: the device after resolving symbolic links
// (COM33 and /dev/ttyUSB0 are one port on Linux), else the port name.
std::string PortIdentity(const PortTarget& target);

// The first port named twice, or nothing.
std::optional<std::string> DuplicatedPort(const std::vector<PortTarget>& targets);

}  // namespace ktrb
