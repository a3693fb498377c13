/*
 * Parses the user's --port text into a target, builds simulated targets and the targets of listed
 * cable ports, and finds two targets that reach one device. A port number, written as COMn in any
 * case or as up to eight bare digits, becomes a COMn label, plus the device path where the
 * platform maps numbers to nodes. Text with a slash or backslash is taken as a device path and
 * made absolute. PortIdentity compares targets by their link-resolved device, so DuplicatedPort
 * catches one port named two ways.
 */
#include "writer/PortTarget.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>

#include "serial/ComPorts.h"
#include "serial/PortMap.h"
#include "writer/ShownDevicePath.h"

namespace ktrb {

namespace {

constexpr std::size_t kMaxBareNumberDigits = 8;  // a bare port number, as "COM" takes up to 8 digits

std::string UpperCase(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::optional<PortTarget> PortTargetFor(const std::string& text)
{
    PortTarget target;
    // Upper-casing first lets "com3" parse as COM3.
    std::optional<std::int32_t> number = ComNameNumber(UpperCase(text));
    // The digit limit keeps std::stoi within int range: eight digits give at most 99999999.
    if (!number && !text.empty() && text.find_first_not_of("0123456789") == std::string::npos &&
        text.size() <= kMaxBareNumberDigits) {
        number = std::stoi(text);
    }
    if (number) {
        // Zero names no port, so "0" and "COM0" are refused.
        if (*number <= 0) return std::nullopt;
        target.comPortNo = *number;
        target.label = "COM" + std::to_string(*number);
        target.shown = target.label;
        if (const auto path = ShownDevicePath(*number)) {
            target.shown += " (" + *path + ")";
            target.device = *path;
        }
        return target;
    }
    if (text.find('/') != std::string::npos || text.find('\\') != std::string::npos) {
        // A relative path from the working folder, as every tool takes it.
        std::error_code error;
        const std::filesystem::path path(text);
        // A path through ".." is not normalized lexically, since dropping "x/.." is wrong when x
        // is a symbolic link.
        const bool climbs = std::find(path.begin(), path.end(), "..") != path.end();  // through links, maybe
        std::filesystem::path made = std::filesystem::absolute(path, error);
        if (!climbs) made = made.lexically_normal();
        // Typed absolute text is kept as is; a relative "dev/ttyS0" from /home/u becomes
        // "/home/u/dev/ttyS0".
        const std::string absolute = path.is_absolute() ? text : made.string();
        target.label = text;
        target.shown = absolute == text || error ? text : text + " (" + absolute + ")";
        // When absolute() fails, the typed text is used for the device as well.
        target.device = error ? text : absolute;
        target.portOverride = target.device;
        return target;
    }
    return std::nullopt;
}

PortTarget SimulatedTarget(int index, const std::string& faults)
{
    PortTarget target;
    target.label = "sim" + std::to_string(index);
    target.shown = "a simulated radio";
    target.faults = faults;
    return target;
}

std::vector<PortTarget> CablePortTargets()
{
    std::vector<PortTarget> targets;
    for (const ComPortEntry& entry : ListComPortEntries()) {
        if (entry.cableKind == CableKind::None) continue;
        // Goes through PortTargetFor, so a cable port gets the same label and device as one named
        // on the command line.
        if (std::optional<PortTarget> target = PortTargetFor("COM" + std::to_string(entry.number))) {
            targets.push_back(std::move(*target));
        }
    }
    return targets;
}

std::string PortIdentity(const PortTarget& target)
{
    if (target.faults) return target.label;
    // Without a device (COMn on Windows), the upper-cased label makes "com3" and "COM3" one port.
    if (target.device.empty()) return UpperCase(target.label);
    std::error_code error;
    // weakly_canonical resolves links even when the tail of the path does not exist; on error the
    // raw device path is compared.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(target.device, error);
    return error ? target.device : resolved.string();
}

std::optional<std::string> DuplicatedPort(const std::vector<PortTarget>& targets)
{
    std::set<std::string> seen;
    for (const PortTarget& target : targets) {
        // insert reports false for an identity already seen, so the label returned is that of the
        // later of the two targets.
        if (!seen.insert(PortIdentity(target)).second) return target.label;
    }
    return std::nullopt;
}

}  // namespace ktrb
