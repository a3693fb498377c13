#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ktrb {

// The interface cable that a port's driver tells of.
enum class CableKind {
    None,   // an ordinary serial port
    Vmq40,  // the USB CDC-ACM cable (Windows: usbser, Linux: cdc_acm)
    Vmq42,  // the FTDI virtual COM port cable (Windows: VCP, Linux: ftdi_sio)
};

// One port of the list.
struct ComPortEntry {
    std::int32_t number = 0;  // the n of COMn
    std::string text;         // as the dialog shows it: "COM12   (VMQ-42)", on POSIX with "   [/dev/...]"
    CableKind cableKind = CableKind::None;
    std::string devicePath;        // Linux: the device node; Windows: the device map's value name
    std::string driver;            // Linux: the kernel driver behind the port; Windows: ""
    std::optional<int> latencyMs;  // the USB adapter's latency timer (FTDI's), when the port has one
};

// These rules are the same on every OS; only the source of the facts differs.

// Whether a value name of the Windows serial device map names a serial port:
// not a modem, and "COM" or "\Device\" followed by something.
bool IsSerialValueName(std::string_view name);

// The cable kind a device map value name tells of ("\Device\USBSER..." before "\Device\VCP...").
CableKind CableKindForValueName(std::string_view name);

// The cable kind a Linux kernel driver tells of.
CableKind CableKindForDriver(std::string_view driver);

// Whether a Linux kernel driver serves WWAN modems (their ports are left out).
bool IsModemDriver(std::string_view driver);

// "   (VMQ-40)", "   (VMQ-42)" or "".
std::string CableSuffix(CableKind kind);

// "VMQ-40", "VMQ-42" or "".
std::string CableKindName(CableKind kind);

// portName and the cable suffix, then on POSIX (devicePath not empty) three
// blanks and the device path in square brackets. The number stays in
// characters 4 to 7.
std::string ComPortEntryText(std::string_view portName, CableKind kind, std::string_view devicePath);

// Display order: by number ascending, then by text without regard to letter
// case (ASCII). Equal entries keep their order.
void SortComPortEntries(std::vector<ComPortEntry>& entries);

inline constexpr std::int32_t kFirstProbedPort = 1;  // the classic start-up probe tries COM1 ...
inline constexpr std::int32_t kLastProbedPort = 10;  // ... to COM10

// COM1 to COM10.
std::vector<std::int32_t> ClassicProbeOrder();

// The start-up probe's order over listed ports: those with a cable kind
// first, in list order, then the others among COM1 to COM10, in list order.
std::vector<std::int32_t> ProbeOrder(const std::vector<ComPortEntry>& entries);

}  // namespace ktrb
