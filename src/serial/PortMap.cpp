/*
 * Maps port numbers to Linux device nodes and back. The number range is split into blocks of
 * kPortBlockSize, one block per family in kFamilies order, and a node's number is its index within
 * its block. Paths sit under DeviceRoot, which reads the environment on each call. ResolvePortName
 * takes a name the user chose: a path passes through unchanged, and a COMn name becomes a path.
 */
#include "serial/PortMap.h"

#include <array>
#include <charconv>
#include <cstdlib>

namespace ktrb {

namespace {

// The families in the order of their blocks; see PortMap.h.
constexpr std::array<std::string_view, 5> kFamilies = {"ttyS", "ttyUSB", "ttyACM", "ttyAMA", "rfcomm"};
// Ties the family table to kLastPortNumber, so adding a family or changing the block size must
// change both.
static_assert(kFamilies.size() * kPortBlockSize == kLastPortNumber);

constexpr std::string_view kDefaultDeviceRoot = "/dev";  // used when KTRB583_DEV_ROOT is unset
constexpr std::string_view kComPrefix = "COM";

// Plain decimal without sign or leading zeros; nothing for anything else.
std::optional<std::int32_t> PlainDecimal(std::string_view digits)
{
    // "0" is accepted but "007" is not, so each number has exactly one node name and
    // PortNumberOfNode inverts PortNodeName.
    if (digits.empty() || (digits.size() > 1 && digits.front() == '0')) {
        return std::nullopt;
    }
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;  // from_chars would take a sign
        }
    }
    std::int32_t value = 0;
    const char* end = digits.data() + digits.size();
    auto [ptr, ec] = std::from_chars(digits.data(), end, value);
    // A value too large for int32_t fails here.
    if (ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::string DeviceRoot()
{
    const char* root = std::getenv("KTRB583_DEV_ROOT");
    std::string result = (root != nullptr && *root != '\0') ? root : std::string(kDefaultDeviceRoot);
    // "/tmp/dev//" becomes "/tmp/dev", so callers can append "/" and a node name; a lone "/" is
    // kept.
    while (result.size() > 1 && result.back() == '/') {
        result.pop_back();
    }
    return result;
}

std::optional<std::string> PortNodeName(std::int32_t portNumber)
{
    if (portNumber < kFirstPortNumber || portNumber > kLastPortNumber) {
        return std::nullopt;
    }
    const std::int32_t offset = portNumber - kFirstPortNumber;
    // With block size B, port kFirstPortNumber + B + 2 has offset B + 2, which means family 1,
    // index 2: "ttyUSB2".
    return std::string(kFamilies[static_cast<std::size_t>(offset / kPortBlockSize)]) +
           std::to_string(offset % kPortBlockSize);
}

std::optional<std::string> PortDevicePath(std::int32_t portNumber)
{
    auto node = PortNodeName(portNumber);
    if (!node) {
        return std::nullopt;
    }
    return DeviceRoot() + "/" + *node;
}

std::optional<std::int32_t> PortNumberOfNode(std::string_view nodeName)
{
    for (std::size_t family = 0; family < kFamilies.size(); ++family) {
        const std::string_view prefix = kFamilies[family];
        if (!nodeName.starts_with(prefix)) {
            continue;
        }
        // "ttyS" is no prefix of another family, so the first match decides.
        auto index = PlainDecimal(nodeName.substr(prefix.size()));
        // An index at or beyond the block size would overlap the next family's numbers, so it is
        // refused.
        if (!index || *index >= kPortBlockSize) {
            return std::nullopt;
        }
        return kFirstPortNumber + static_cast<std::int32_t>(family) * kPortBlockSize + *index;
    }
    return std::nullopt;
}

std::optional<std::int32_t> PortNumberOfDevicePath(std::string_view devicePath)
{
    const std::string root = DeviceRoot() + "/";
    if (!devicePath.starts_with(root)) {
        return std::nullopt;
    }
    return PortNumberOfNode(devicePath.substr(root.size()));
}

std::optional<std::int32_t> ComNameNumber(std::string_view portName)
{
    // The prefix test is case-sensitive, so "com3" fails. No upper bound is checked here;
    // PortDevicePath refuses numbers past kLastPortNumber.
    if (portName.size() > kMaxComNameLength || !portName.starts_with(kComPrefix)) {
        return std::nullopt;
    }
    auto number = PlainDecimal(portName.substr(kComPrefix.size()));
    if (!number || *number < kFirstPortNumber) {
        return std::nullopt;
    }
    return number;
}

std::optional<std::string> ResolvePortName(std::string_view portName)
{
    // An absolute path is returned as it is, without checking that it names a known family.
    if (portName.starts_with('/')) {
        return std::string(portName);
    }
    auto number = ComNameNumber(portName);
    if (!number) {
        return std::nullopt;
    }
    return PortDevicePath(*number);
}

}  // namespace ktrb
