#include "serial/Settings.h"

#include <filesystem>

#include "serial/ComPorts.h"

namespace ktrb {

namespace {

constexpr std::string_view kSettingsExtension = ".ini";        // after the product name
constexpr std::string_view kPortLabelPrefix = "COM Port:COM";  // the port label before the number

// The first run: ComPortNo becomes the first candidate that opens, or 0.
void ProbeStartupPort(ProgramState& state, const PortProbe& probe, const std::vector<std::int32_t>& candidates)
{
    // A settings file that is there but cannot be read (no permission, a
    // folder or a pipe of that name) is left as it is: the probed port is used
    // for this run only, and the user's file is not replaced.
    std::error_code ignored;
    const bool present = std::filesystem::exists(state.SettingsFileName, ignored);
    state.ComPortNo = 0;
    for (const std::int32_t n : candidates) {
        if (probe(n)) {
            state.ComPortNo = n;
            if (!present) WriteSettings(state);
            return;
        }
    }
}

}  // namespace

std::string SettingsFileNameFor(std::string_view productName)
{
    std::string name(productName);
    name += kSettingsExtension;
    return name;
}

std::string PortLabelText(std::int32_t portNo) { return std::string(kPortLabelPrefix) + std::to_string(portNo); }

std::string SelectStartupPort(ProgramState& state, const PortProbe& probe)
{
    if (!ReadSettings(state)) {
        ProbeStartupPort(state, probe, StartupProbePorts());  // discovery only when the file does not decide
    }
    return PortLabelText(state.ComPortNo);
}

std::string SelectStartupPort(ProgramState& state, const PortProbe& probe, const std::vector<std::int32_t>& candidates)
{
    if (!ReadSettings(state)) {
        ProbeStartupPort(state, probe, candidates);
    }
    return PortLabelText(state.ComPortNo);
}

}  // namespace ktrb
