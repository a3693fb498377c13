/*
 * Turns what an OS reports about serial ports into list decisions: which Windows device-map value
 * names and Linux drivers count as serial ports or modems, which cable kind each tells of, the
 * text the dialog shows, the display order, and the start-up probe order. The functions keep no
 * state. ProbeOrder keeps the order its entries come in, so sorting them first gives display order
 * within each group.
 */
#include "serial/ComPortRules.h"

#include <algorithm>
#include <array>

namespace ktrb {

namespace {

constexpr std::string_view kModemWord = "MODEM";              // a value name with it is a modem's
constexpr std::string_view kComPrefix = "COM";                // first value-name prefix
constexpr std::string_view kDevicePrefix = "\\Device\\";      // second value-name prefix
constexpr std::string_view kUsbSerMark = "\\Device\\USBSER";  // Windows' CDC-ACM driver
constexpr std::string_view kVcpMark = "\\Device\\VCP";        // FTDI's virtual COM port driver
constexpr std::string_view kCdcAcmDriver = "cdc_acm";         // Linux's CDC-ACM driver
constexpr std::string_view kFtdiDriver = "ftdi_sio";          // Linux's FTDI driver

// Kernel drivers whose ttys are WWAN modem ports. "option1" is the name the
// option driver registers on the usb-serial bus.
constexpr std::array<std::string_view, 6> kModemDrivers = {
    "option", "option1", "qcserial", "sierra", "qcaux", "hso",
};

// Only ASCII a to z change, and every other byte passes through, so the result does not depend on
// the locale.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Compares without regard to ASCII letter case; negative, zero or positive.
int CompareNoCase(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(AsciiUpper(a[i]));
        const auto cb = static_cast<unsigned char>(AsciiUpper(b[i]));
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    // When one text is a prefix of the other, the shorter sorts first: "com1" comes before "COM1
    // x".
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace

bool IsSerialValueName(std::string_view name)
{
    std::string upper(name);
    std::transform(upper.begin(), upper.end(), upper.begin(), AsciiUpper);
    // The modem test ignores case, so "modem" in any case anywhere in the name excludes it.
    if (upper.find(kModemWord) != std::string::npos) {
        return false;
    }
    for (std::string_view prefix : {kComPrefix, kDevicePrefix}) {
        // The prefix test is case-sensitive and needs at least one character after the prefix:
        // "COM" alone fails, while "COM3" and "\Device\Serial0" pass.
        if (prefix.size() < name.size() && name.starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

CableKind CableKindForValueName(std::string_view name)
{
    // USBSER is checked before VCP, so a name holding both marks counts as VMQ-40.
    if (name.find(kUsbSerMark) != std::string_view::npos) {
        return CableKind::Vmq40;
    }
    if (name.find(kVcpMark) != std::string_view::npos) {
        return CableKind::Vmq42;
    }
    return CableKind::None;
}

CableKind CableKindForDriver(std::string_view driver)
{
    if (driver == kCdcAcmDriver) {
        return CableKind::Vmq40;
    }
    if (driver == kFtdiDriver) {
        return CableKind::Vmq42;
    }
    return CableKind::None;
}

bool IsModemDriver(std::string_view driver)
{
    return std::find(kModemDrivers.begin(), kModemDrivers.end(), driver) != kModemDrivers.end();
}

std::string CableKindName(CableKind kind)
{
    switch (kind) {
        case CableKind::Vmq40: return "VMQ-40";
        case CableKind::Vmq42: return "VMQ-42";
        case CableKind::None: break;
    }
    return "";
}

std::string CableSuffix(CableKind kind)
{
    const std::string name = CableKindName(kind);
    return name.empty() ? std::string() : "   (" + name + ")";
}

// "COM12" with Vmq42 and "/dev/ttyUSB0" gives "COM12   (VMQ-42)   [/dev/ttyUSB0]";
// PortNumberOfEntry reads the number back from characters 4 to 7.
std::string ComPortEntryText(std::string_view portName, CableKind kind, std::string_view devicePath)
{
    std::string text(portName);
    text += CableSuffix(kind);
    if (!devicePath.empty()) {
        text += "   [";
        text += devicePath;
        text += "]";
    }
    return text;
}

void SortComPortEntries(std::vector<ComPortEntry>& entries)
{
    // The sort is stable, so entries with the same number whose texts differ only in case keep
    // their input order.
    std::stable_sort(entries.begin(), entries.end(), [](const ComPortEntry& a, const ComPortEntry& b) {
        if (a.number != b.number) {
            return a.number < b.number;
        }
        return CompareNoCase(a.text, b.text) < 0;
    });
}

std::vector<std::int32_t> ClassicProbeOrder()
{
    std::vector<std::int32_t> ports;
    for (std::int32_t n = kFirstProbedPort; n <= kLastProbedPort; ++n) {
        ports.push_back(n);
    }
    return ports;
}

std::vector<std::int32_t> ProbeOrder(const std::vector<ComPortEntry>& entries)
{
    std::vector<std::int32_t> ports;
    // The list is read in two passes. Entries 1 (None), 5 (Vmq42), 12 (Vmq40) and 20 (None) give
    // 5, 12, 1: a port with a cable kind counts even beyond COM10, a plain port only from COM1 to
    // COM10, and an entry listed twice is tried twice.
    for (const ComPortEntry& entry : entries) {
        if (entry.cableKind != CableKind::None) {
            ports.push_back(entry.number);
        }
    }
    for (const ComPortEntry& entry : entries) {
        if (entry.cableKind == CableKind::None && entry.number >= kFirstProbedPort && entry.number <= kLastProbedPort) {
            ports.push_back(entry.number);
        }
    }
    return ports;
}

}  // namespace ktrb
