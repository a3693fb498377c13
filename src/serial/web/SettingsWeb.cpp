// The settings in the web page: the chosen port's number is kept in the
// browser's storage (WebSerialPorts.js), as the desktop programs keep it in
// their settings file. A number is taken at start only while it names a port
// the browser lets the page use; otherwise the first granted port is (and the
// simulated radio, which is no port of the browser's, never by itself).
#include <emscripten.h>

#include <array>
#include <optional>
#include <string>

#include "serial/Settings.h"
#include "serial/StrToInt.h"
#include "serial/web/WebPorts.h"

namespace ktrb {

namespace {

// clang-format off
EM_JS(int, JsReadChosenPort, (char* text, int size), {
    const value = Module.ktrbSerial.ReadChosenPort();
    if (value === null) return 0;
    stringToUTF8(value, text, size);
    return 1;
});
EM_JS(void, JsWriteChosenPort, (const char* text), { Module.ktrbSerial.WriteChosenPort(UTF8ToString(text)); });
// clang-format on

}  // namespace

bool ReadSettings(ProgramState& state)
{
    std::array<char, kSettingsReadLimit + 1> text{};
    if (JsReadChosenPort(text.data(), static_cast<int>(text.size())) == 0) {
        return false;
    }
    const std::optional<std::int32_t> number = StrToInt(text.data());
    if (!number || !IsGrantedPort(*number)) {
        return false;
    }
    state.ComPortNo = *number;
    return true;
}

void WriteSettings(const ProgramState& state) { JsWriteChosenPort(std::to_string(state.ComPortNo).c_str()); }

}  // namespace ktrb
