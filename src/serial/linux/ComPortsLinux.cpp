// Port discovery from Linux sysfs: the ttys of the port map's families that
// have a device, the kernel driver behind each, and the PCI, modem and
// console rules. Only sysfs and /proc are read; no port is ever opened.
#include "serial/ComPorts.h"

#include <filesystem>
#include <fstream>
#include <optional>

#include "serial/AdapterLatency.h"
#include "serial/PortMap.h"
#include "serial/linux/Consoles.h"
#include "serial/linux/SystemRoots.h"

namespace ktrb {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kComPrefix = "COM";  // every port name begins with it
constexpr std::string_view kSerialBaseBus =
    "serial-base";                                        // kernels since 6.5: port devices between tty and bus device
constexpr std::string_view kUsbSerialBus = "usb-serial";  // a usb-serial driver's port below its interface
constexpr std::string_view kPciBus = "pci";
constexpr std::string_view kUnknownPortType = "0";  // an 8250 slot with no UART behind it (PORT_UNKNOWN)
constexpr int kMaxWalkUp = 8;                       // devices passed over on the way to the bus device, at most

// The last component of the link's target ("pci" for .../bus/pci), or "".
std::string LinkName(const fs::path& link)
{
    std::error_code error;
    const fs::path target = fs::read_symlink(link, error);
    return error ? std::string() : target.filename().string();
}

std::string SubsystemOf(const fs::path& device) { return LinkName(device / "subsystem"); }

std::string DriverOf(const fs::path& device) { return LinkName(device / "driver"); }

// The first line of a small sysfs attribute, or nothing when it cannot be read.
std::optional<std::string> ReadAttribute(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) {
        return std::nullopt;
    }
    return line;
}

// What sysfs tells of one tty.
struct TtyFacts {
    std::string name;          // ttyUSB0
    fs::path busDevice;        // the device on a real bus (usb interface, pci, platform, ...)
    std::string driver;        // the bus device's driver, else the nearest driver below it
    std::string portDriver;    // the driver of the device the tty points at, if any
    bool onPci = false;        // the bus device is a PCI device
    bool placeholder = false;  // an 8250 slot without a UART
};

// Nothing when the tty has no device (a virtual console, a pty, an unbound rfcomm).
std::optional<TtyFacts> ExamineTty(const fs::path& root, const std::string& name)
{
    const fs::path ttyDir = root / "class" / "tty" / name;
    std::error_code error;
    fs::path device = fs::canonical(ttyDir / "device", error);
    if (error) {
        return std::nullopt;
    }
    TtyFacts facts;
    facts.name = name;
    facts.portDriver = DriverOf(device);
    std::string nearestDriver = facts.portDriver;
    for (int step = 0; step < kMaxWalkUp; ++step) {
        const std::string subsystem = SubsystemOf(device);
        if (subsystem != kSerialBaseBus && subsystem != kUsbSerialBus) {
            break;
        }
        device = device.parent_path();
        const std::string driver = DriverOf(device);
        if (!driver.empty()) {
            nearestDriver = driver;
        }
    }
    facts.busDevice = device;
    const std::string busDriver = DriverOf(device);
    facts.driver = busDriver.empty() ? nearestDriver : busDriver;
    facts.onPci = SubsystemOf(device) == kPciBus;
    const std::optional<std::string> type = ReadAttribute(ttyDir / "type");
    facts.placeholder = type && *type == kUnknownPortType;
    return facts;
}

bool IsModem(const TtyFacts& facts) { return IsModemDriver(facts.driver) || IsModemDriver(facts.portDriver); }

// The tty behind "COMn", examined, or nothing.
std::optional<TtyFacts> ExaminePort(const std::string& root, const std::string& portName)
{
    const std::optional<std::int32_t> number = ComNameNumber(portName);
    if (!number) {
        return std::nullopt;
    }
    const std::optional<std::string> name = PortNodeName(*number);
    if (!name) {
        return std::nullopt;
    }
    return ExamineTty(root, *name);
}

}  // namespace

std::string FindPciFriendlyName(const std::string& root, const std::string& portName)
{
    const std::optional<TtyFacts> facts = ExaminePort(root, portName);
    return (facts && facts->onPci) ? facts->busDevice.filename().string() : std::string();
}

std::string FindModemPortName(const std::string& root, const std::string& portName)
{
    const std::optional<TtyFacts> facts = ExaminePort(root, portName);
    return (facts && IsModem(*facts)) ? portName : std::string();
}

bool IsExcludedPort(const std::string& portName)
{
    const std::string root = SysfsRoot();
    return !FindPciFriendlyName(root, portName).empty() || !FindModemPortName(root, portName).empty();
}

std::vector<ComPortEntry> ListComPortEntries()
{
    std::vector<ComPortEntry> entries;
    const fs::path root = SysfsRoot();
    // The kernel's console: opening it would set its line to ours and put
    // boot messages on the radio's line.
    const std::set<std::string> consoles = ConsoleTtyNames();
    std::error_code error;
    fs::directory_iterator tty(root / "class" / "tty", error);
    for (; !error && tty != fs::directory_iterator(); tty.increment(error)) {
        const std::string name = tty->path().filename().string();
        const std::optional<std::int32_t> number = PortNumberOfNode(name);
        if (!number || consoles.contains(name)) {
            continue;
        }
        const std::optional<TtyFacts> facts = ExamineTty(root, name);
        if (!facts || facts->placeholder || facts->onPci || IsModem(*facts)) {
            continue;
        }
        ComPortEntry entry;
        entry.number = *number;
        entry.cableKind = CableKindForDriver(facts->driver);
        entry.devicePath = PortDevicePath(*number).value_or(std::string());
        entry.driver = facts->driver;
        entry.latencyMs = ReadAdapterLatency(std::string(kComPrefix) + std::to_string(*number));
        entry.text =
            ComPortEntryText(std::string(kComPrefix) + std::to_string(*number), entry.cableKind, entry.devicePath);
        entries.push_back(std::move(entry));
    }
    SortComPortEntries(entries);
    return entries;
}

std::vector<std::string> ConsolePortsLeftOut()
{
    std::vector<std::string> left;
    for (const std::string& name : ConsoleTtyNames()) {
        const std::optional<std::int32_t> number = PortNumberOfNode(name);
        const std::optional<TtyFacts> facts = number ? ExamineTty(SysfsRoot(), name) : std::nullopt;
        if (facts && !facts->placeholder) {
            left.push_back(std::string(kComPrefix) + std::to_string(*number) + " (" +
                           PortDevicePath(*number).value_or(name) + ")");
        }
    }
    return left;
}

std::vector<std::int32_t> StartupProbePorts() { return ProbeOrder(ListComPortEntries()); }

void ListComPorts(std::vector<std::string>& list)
{
    list.clear();
    for (ComPortEntry& entry : ListComPortEntries()) {
        list.push_back(std::move(entry.text));
    }
}

}  // namespace ktrb
