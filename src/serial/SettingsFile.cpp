// The settings file on systems with files of their own (posix/, win32/);
// the web page keeps the number in the browser's storage (web/).
#include <optional>

#include "serial/AtomicFile.h"
#include "serial/FileAccess.h"
#include "serial/Settings.h"
#include "serial/StrToInt.h"

namespace ktrb {

namespace {

constexpr std::int32_t kUnparsablePortNo = 1;   // taken when the file holds no number
constexpr std::string_view kLineEnds = "\r\n";  // either ends the first line

}  // namespace

bool ReadSettings(ProgramState& state)
{
    // One byte beyond the limit tells a longer first line from one that fits.
    const std::optional<std::string> content = ReadSmallRegularFile(state.SettingsFileName, kSettingsReadLimit + 1);
    if (!content) {
        return false;
    }
    const std::string_view line = std::string_view(*content).substr(0, content->find_first_of(kLineEnds));
    state.ComPortNo = line.size() > kSettingsReadLimit ? kUnparsablePortNo : StrToInt(line).value_or(kUnparsablePortNo);
    return true;
}

void WriteSettings(const ProgramState& state)
{
    ReplaceFileContent(state.SettingsFileName, std::to_string(state.ComPortNo));
}

}  // namespace ktrb
