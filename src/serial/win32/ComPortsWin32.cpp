// Port discovery from the Windows registry: the serial device map lists the
// ports; the PCI and modem enumeration trees tell which to leave out; the
// FTDI driver's tree holds the latency timer of its ports, the one value
// this file also writes (serial/AdapterLatency.h).
#include "serial/ComPorts.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "serial/AdapterLatency.h"
#include "serial/StrToInt.h"

namespace ktrb {

namespace {

constexpr const char* kSerialMapKey = "HARDWARE\\DEVICEMAP\\SERIALCOMM";       // value name: device, data: port name
constexpr const char* kPciRoot = "SYSTEM\\CurrentControlSet\\Enum\\PCI";       // PCI device instances
constexpr const char* kModemRoot = "Enum\\WDM_MODEM";                          // modem device instances
constexpr const char* kPciValue = "FriendlyName";                              // "... (COMn)" on a PCI serial port
constexpr const char* kModemValue = "PORTNAME";                                // the modem's port name
constexpr std::string_view kComPrefix = "COM";                                 // every port name begins with it
constexpr const char* kFtdiRoot = "SYSTEM\\CurrentControlSet\\Enum\\FTDIBUS";  // FTDI devices: <device>\<instance>
constexpr const char* kFtdiParameters = "Device Parameters";  // below an instance: its port name and settings
constexpr const char* kFtdiPortName = "PortName";             // the COM name of the device's port
constexpr const char* kFtdiLatency = "LatencyTimer";          // milliseconds, a DWORD

// One open registry key below HKEY_LOCAL_MACHINE, read access only.
class RegKey {
public:
    RegKey() = default;
    ~RegKey() { Close(); }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    // Closes the key that is open, then opens path.
    bool Open(const std::string& path) { return OpenFor(path, KEY_READ) == ERROR_SUCCESS; }

    // The same with the given access; the registry's result.
    LONG OpenFor(const std::string& path, REGSAM access)
    {
        Close();
        HKEY key = nullptr;
        const LONG result = ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, access, &key);
        if (result == ERROR_SUCCESS) {
            key_ = key;
        }
        return result;
    }

    void Close()
    {
        if (key_ != nullptr) {
            ::RegCloseKey(key_);
            key_ = nullptr;
        }
    }

    std::vector<std::string> ValueNames() const
    {
        return Enumerate([this](DWORD index, char* name, DWORD* length) {
            return ::RegEnumValueA(key_, index, name, length, nullptr, nullptr, nullptr, nullptr);
        });
    }

    std::vector<std::string> SubkeyNames() const
    {
        return Enumerate([this](DWORD index, char* name, DWORD* length) {
            return ::RegEnumKeyExA(key_, index, name, length, nullptr, nullptr, nullptr, nullptr);
        });
    }

    bool ValueExists(const char* name) const
    {
        return ::RegQueryValueExA(key_, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    }

    // The value as a string, up to its first NUL; nothing when it cannot be
    // read or is not a string. An empty value of any type reads as "".
    std::optional<std::string> ReadString(const char* name) const
    {
        DWORD type = 0;
        DWORD size = 0;
        if (::RegQueryValueExA(key_, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        if (size == 0) {
            return std::string();
        }
        std::string data(size, '\0');
        if (::RegQueryValueExA(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
            ERROR_SUCCESS) {
            return std::nullopt;
        }
        if (type != REG_SZ && type != REG_EXPAND_SZ) {
            return std::nullopt;
        }
        data.resize(std::min<std::size_t>(size, data.size()));
        const std::size_t end = data.find('\0');
        if (end != std::string::npos) {
            data.resize(end);
        }
        return data;
    }

    // A DWORD value; nothing when it cannot be read or is of another type.
    std::optional<DWORD> ReadDword(const char* name) const
    {
        DWORD type = 0;
        DWORD value = 0;
        DWORD size = sizeof value;
        if (::RegQueryValueExA(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
            type != REG_DWORD || size != sizeof value) {
            return std::nullopt;
        }
        return value;
    }

    LONG WriteDword(const char* name, DWORD value) const
    {
        return ::RegSetValueExA(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    }

private:
    // The names that enumerateAt gives for index 0, 1, ... until it runs out.
    template <class EnumerateAt>
    std::vector<std::string> Enumerate(EnumerateAt enumerateAt) const
    {
        std::vector<std::string> names;
        DWORD maxSubkeyLength = 0;
        DWORD maxValueNameLength = 0;
        if (::RegQueryInfoKeyA(key_, nullptr, nullptr, nullptr, nullptr, &maxSubkeyLength, nullptr, nullptr,
                               &maxValueNameLength, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
            return names;
        }
        const DWORD maxLength = std::max(maxSubkeyLength, maxValueNameLength);
        std::string buffer(static_cast<std::size_t>(maxLength) + 1, '\0');
        for (DWORD index = 0;;) {
            DWORD length = static_cast<DWORD>(buffer.size());
            const LONG result = enumerateAt(index, buffer.data(), &length);
            if (result == ERROR_MORE_DATA) {
                buffer.resize(buffer.size() * 2);  // grew since the size was asked
                continue;
            }
            if (result != ERROR_SUCCESS) {
                break;
            }
            names.emplace_back(buffer.data(), length);
            ++index;
        }
        return names;
    }

    HKEY key_ = nullptr;
};

// The outcome of a search of an enumeration tree.
struct SearchResult {
    std::string text;     // the matching value, or "" when nothing matched
    bool failed = false;  // a value could not be read as a string
};

// Two levels below root, in the registry's order: the first valueName that
// matches. A key that does not open is passed over.
template <class Matches>
SearchResult SearchTree(const std::string& root, const char* valueName, Matches matches)
{
    RegKey key;
    if (!key.Open(root)) {
        return {};
    }
    for (const std::string& a : key.SubkeyNames()) {
        const std::string pathA = root + "\\" + a;
        if (!key.Open(pathA)) {
            continue;
        }
        for (const std::string& b : key.SubkeyNames()) {
            RegKey leaf;
            if (!leaf.Open(pathA + "\\" + b) || !leaf.ValueExists(valueName)) {
                continue;
            }
            std::optional<std::string> text = leaf.ReadString(valueName);
            if (!text) {
                return {"", true};
            }
            if (matches(*text)) {
                return {std::move(*text), false};
            }
        }
    }
    return {};
}

SearchResult SearchPci(const std::string& root, const std::string& portName)
{
    const std::string target = "(" + portName + ")";
    return SearchTree(root, kPciValue, [&](const std::string& text) { return text.find(target) != std::string::npos; });
}

SearchResult SearchModem(const std::string& root, const std::string& portName)
{
    return SearchTree(root, kModemValue, [&](const std::string& text) { return text == portName; });
}

// True when the port belongs to a PCI device or a modem, and also when a
// search failed: a port that cannot be examined is left out.
bool ExcludedOrUnreadable(const std::string& portName)
{
    const SearchResult pci = SearchPci(kPciRoot, portName);
    if (pci.failed || !pci.text.empty()) {
        return true;
    }
    const SearchResult modem = SearchModem(kModemRoot, portName);
    return modem.failed || !modem.text.empty();
}

// The Device Parameters key of the FTDI device instance whose port is
// portName, or "" when no FTDI device has that port.
std::string FtdiParametersKey(const std::string& portName)
{
    RegKey key;
    if (!key.Open(kFtdiRoot)) {
        return {};
    }
    for (const std::string& device : key.SubkeyNames()) {
        const std::string devicePath = std::string(kFtdiRoot) + "\\" + device;
        RegKey instances;
        if (!instances.Open(devicePath)) {
            continue;
        }
        for (const std::string& instance : instances.SubkeyNames()) {
            const std::string path = devicePath + "\\" + instance + "\\" + kFtdiParameters;
            RegKey parameters;
            if (parameters.Open(path) && parameters.ReadString(kFtdiPortName) == portName) {
                return path;
            }
        }
    }
    return {};
}

std::string SystemMessage(LONG code)
{
    char text[256] = {};
    const DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                          static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
    std::string message(text, length);
    while (!message.empty() && (message.back() == '\r' || message.back() == '\n' || message.back() == ' ')) {
        message.pop_back();
    }
    return message;
}

}  // namespace

const int kToleratedAdapterLatencyMs = 2;

std::optional<int> ReadAdapterLatency(const std::string& port)
{
    const std::string path = FtdiParametersKey(port);
    RegKey parameters;
    if (path.empty() || !parameters.Open(path)) {
        return std::nullopt;
    }
    const std::optional<DWORD> latency = parameters.ReadDword(kFtdiLatency);
    if (!latency || *latency > static_cast<DWORD>(kMaxAdapterLatencyMs)) {
        return std::nullopt;
    }
    return static_cast<int>(*latency);
}

LatencyChange SetAdapterLatency(const std::string& port, int milliseconds)
{
    const std::string path = FtdiParametersKey(port);
    if (path.empty()) {
        return {LatencyChange::Outcome::NoTimer, {}};
    }
    RegKey parameters;
    LONG result = parameters.OpenFor(path, KEY_SET_VALUE);
    if (result == ERROR_SUCCESS) {
        result = parameters.WriteDword(kFtdiLatency, static_cast<DWORD>(milliseconds));
    }
    if (result == ERROR_SUCCESS) {
        return {LatencyChange::Outcome::Done, {}};
    }
    return {result == ERROR_ACCESS_DENIED ? LatencyChange::Outcome::NotAllowed : LatencyChange::Outcome::Failed,
            "HKEY_LOCAL_MACHINE\\" + path + ": " + SystemMessage(result)};
}

std::string FindPciFriendlyName(const std::string& root, const std::string& portName)
{
    return SearchPci(root, portName).text;
}

std::string FindModemPortName(const std::string& root, const std::string& portName)
{
    return SearchModem(root, portName).text;
}

bool IsExcludedPort(const std::string& portName) { return ExcludedOrUnreadable(portName); }

std::vector<std::string> ConsolePortsLeftOut() { return {}; }  // Windows has no kernel console on a port

std::vector<ComPortEntry> ListComPortEntries()
{
    std::vector<ComPortEntry> entries;
    RegKey map;
    if (!map.Open(kSerialMapKey)) {
        return entries;
    }
    for (const std::string& valueName : map.ValueNames()) {
        if (!IsSerialValueName(valueName)) {
            continue;
        }
        const std::optional<std::string> portName = map.ReadString(valueName.c_str());
        if (!portName || !portName->starts_with(kComPrefix)) {
            continue;
        }
        if (IsExcludedPort(*portName)) {
            continue;
        }
        const std::optional<std::int32_t> number = StrToInt(std::string_view(*portName).substr(kComPrefix.size()));
        if (!number) {
            continue;
        }
        ComPortEntry entry;
        entry.number = *number;
        entry.cableKind = CableKindForValueName(valueName);
        entry.text = ComPortEntryText(*portName, entry.cableKind, "");
        entry.devicePath = valueName;
        entry.latencyMs = ReadAdapterLatency(*portName);
        entries.push_back(std::move(entry));
    }
    SortComPortEntries(entries);
    return entries;
}

std::vector<std::int32_t> StartupProbePorts() { return ClassicProbeOrder(); }

void ListComPorts(std::vector<std::string>& list)
{
    list.clear();
    for (ComPortEntry& entry : ListComPortEntries()) {
        list.push_back(std::move(entry.text));
    }
}

}  // namespace ktrb
