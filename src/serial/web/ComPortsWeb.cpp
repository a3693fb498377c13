// The port list in the web page: the ports the browser lets the page use
// (WebSerialPorts.js). The browser tells a port's USB ids, not its driver:
// an FTDI adapter is taken for the VMQ-42 cable; the VMQ-40's CDC-ACM
// interface has no id of its own and is listed by its ids alone.
#include <emscripten.h>

#include <array>

#include "serial/ComPorts.h"
#include "serial/web/WebPorts.h"

namespace ktrb {

namespace {

constexpr std::size_t kDeviceTextSize = 64;  // "USB 0403:6001"

// clang-format off
EM_ASYNC_JS(void, JsRefresh, (), { await Module.ktrbSerial.Refresh(); });
EM_ASYNC_JS(int, JsRequest, (), { return await Module.ktrbSerial.Request(); });
EM_JS(int, JsLiveCount, (), { return Module.ktrbSerial.Live().length; });
EM_JS(int, JsLiveNumber, (int index), { return Module.ktrbSerial.Live()[index].number; });
EM_JS(int, JsLiveIsFtdi, (int index), {
    const ports = Module.ktrbSerial;
    return ports.IsFtdi(ports.Live()[index]) ? 1 : 0;
});
EM_JS(void, JsLiveDevice, (int index, char* text, int size), {
    const ports = Module.ktrbSerial;
    stringToUTF8(ports.DeviceText(ports.Live()[index]), text, size);
});
EM_JS(int, JsGrantedCount, (), { return Module.ktrbSerial.grantedOrder.length; });
EM_JS(int, JsGrantedNumber, (int index), { return Module.ktrbSerial.grantedOrder[index]; });
EM_JS(int, JsIsGranted, (int number), { return Module.ktrbSerial.Entry(number) ? 1 : 0; });
// clang-format on

}  // namespace

void RefreshGrantedPorts() { JsRefresh(); }

std::int32_t RequestPort() { return JsRequest(); }

bool IsGrantedPort(std::int32_t number) { return JsIsGranted(number) != 0; }

std::vector<ComPortEntry> ListComPortEntries()
{
    std::vector<ComPortEntry> entries;
    const int count = JsLiveCount();
    for (int i = 0; i < count; ++i) {
        ComPortEntry entry;
        entry.number = JsLiveNumber(i);
        entry.cableKind = JsLiveIsFtdi(i) != 0 ? CableKind::Vmq42 : CableKind::None;
        std::array<char, kDeviceTextSize> device{};
        JsLiveDevice(i, device.data(), static_cast<int>(device.size()));
        entry.devicePath = device.data();
        entry.text = ComPortEntryText("COM" + std::to_string(entry.number), entry.cableKind, entry.devicePath);
        entries.push_back(std::move(entry));
    }
    SortComPortEntries(entries);
    return entries;
}

void ListComPorts(std::vector<std::string>& list)
{
    list.clear();
    for (const ComPortEntry& entry : ListComPortEntries()) {
        list.push_back(entry.text);
    }
}

// The first run takes the first port the browser had granted: no port is
// opened to find one (opening raises DTR and RTS).
std::vector<std::int32_t> StartupProbePorts()
{
    std::vector<std::int32_t> numbers;
    const int count = JsGrantedCount();
    for (int i = 0; i < count; ++i) {
        numbers.push_back(JsGrantedNumber(i));
    }
    return numbers;
}

bool IsExcludedPort(const std::string&) { return false; }

std::string FindPciFriendlyName(const std::string&, const std::string&) { return {}; }

std::string FindModemPortName(const std::string&, const std::string&) { return {}; }

}  // namespace ktrb
