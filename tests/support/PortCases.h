#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ktrb::test {

// The port choices of the main window and the configuration dialog, as case
// tables that the presenter's tests and the Qt views' tests both run.

// The start-up port: the settings file, or the first of COM1 to COM10 that opens.
struct StartUpPortCase {
    const char* what;
    std::optional<std::string> settings;  // the settings file's content, none: no file
    std::set<std::int32_t> open;          // the ports that open
    const char* label;                    // Label3 afterwards
    std::vector<std::int32_t> probed;     // in this order
    std::optional<std::string> settingsAfter;
};
inline const StartUpPortCase kStartUpPortCases[] = {
    {"file names a missing port", "7", {}, "COM Port:COM7", {}, "7"},
    {"file that is no number", "12 ", {3}, "COM Port:COM1", {}, "12 "},
    {"first run, COM4 opens", std::nullopt, {4, 6}, "COM Port:COM4", {1, 2, 3, 4}, "4"},
    {"first run, nothing opens", std::nullopt, {11}, "COM Port:COM0", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, std::nullopt},
};

// The dialog's preselection: the first entry that contains "COM" and the
// port, else the first entry.
struct PreselectCase {
    std::int32_t comPortNo;
    std::vector<std::string> entries;
    int selected;  // -1: none
};
inline const PreselectCase kPreselectCases[] = {
    {12, {"COM3", "COM12"}, 1},
    {1, {"COM3", "COM12"}, 1},  // "COM1" is part of "COM12"
    {1, {"COM1", "COM12"}, 0},
    {0, {"COM3", "COM10"}, 0},  // "COM0" is part of neither: the first entry
    {5, {"COM3", "COM4"}, 0},
    {33, {"COM3   [/dev/ttyS2]", "COM33   (VMQ-42)   [/dev/ttyUSB0]"}, 1},
    {3, {}, -1},
};

// Ok on a chosen entry, with ComPortNo 3: the entry's port number.
struct ChosenEntryCase {
    const char* name;
    std::vector<std::string> entries;
    int choose;
    std::int32_t expected;
};
inline const ChosenEntryCase kChosenEntryCases[] = {
    {"plain", {"COM3", "COM12"}, 1, 12},
    {"with cable kind", {"COM3", "COM12   (VMQ-42)   [/dev/ttyS11]"}, 1, 12},
    {"four digits", {"COM1234   (VMQ-40)"}, 0, 1234},
    {"not a number: ComPortNo", {"COMX"}, 0, 3},
};

}  // namespace ktrb::test
