/*
 * Picks the dialog's starting entry, reads a port number back out of an entry's text, and saves a
 * changed choice to the settings file. Reading the number relies on ComPortEntryText keeping it in
 * characters 4 to 7.
 */
#include "serial/PortChoice.h"

#include "serial/Settings.h"
#include "serial/StrToInt.h"

namespace ktrb {

namespace {

constexpr std::size_t kNumberStart = 3;   // characters 4 to 7 (counting from 1) hold the number ...
constexpr std::size_t kNumberLength = 4;  // ... padded with blanks

// Blanks and control characters, the bytes up to the space.
bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsTrimmed(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsTrimmed(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

std::optional<std::size_t> PreselectedEntry(const std::vector<std::string>& entries, std::int32_t comPortNo)
{
    const std::string search = "COM" + std::to_string(comPortNo);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].find(search) != std::string::npos) {
            return i;
        }
    }
    if (entries.empty()) {
        return std::nullopt;
    }
    return 0;
}

std::int32_t PortNumberOfEntry(std::string_view entry, std::int32_t comPortNo)
{
    // "COM12   (VMQ-42)" gives "12  ", which trims to "12". An entry of three characters or fewer
    // gives no digits, so the result falls back to comPortNo.
    const std::string_view digits =
        entry.size() > kNumberStart ? entry.substr(kNumberStart, kNumberLength) : std::string_view();
    return StrToInt(Trim(digits)).value_or(comPortNo);
}

bool ApplyChosenPort(ProgramState& state, std::int32_t selectedPortNo)
{
    if (selectedPortNo == state.ComPortNo) {
        return false;
    }
    // The number is stored before WriteSettings runs so the file holds the new value; an unchanged
    // choice writes nothing.
    state.ComPortNo = selectedPortNo;
    WriteSettings(state);
    return true;
}

}  // namespace ktrb
