#pragma once

#include <functional>
#include <string>
#include <vector>

#include "state/ProgramState.h"

namespace ktrb {

// A file's last-modification time in local time, cut to DOS precision (even seconds).
struct DosDateTime {
    int year = 1980, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
};

// The locale's short date and long time formats. The desktop program passes
// the user's locale; the command-line tool a fixed year-first form.
struct DateTextFormat {
    std::function<std::string(const DosDateTime&)> shortDate;
    std::function<std::string(const DosDateTime&)> longTime;
};
DateTextFormat DefaultDateTextFormat();  // "2026/12/16" and "23:41:06"

// The short date, then, unless the time is exactly 00:00:00, a space and the long time.
std::string DateText(const DosDateTime& time, const DateTextFormat& format);

// One grid row: column 0 the name, 1 the date text, 2 never written.
struct FileRow {
    std::string name;
    std::string date;
    std::string unused;
};

// The file list as the window's grid holds it: rows[0] is the title row,
// rows[1..n] one file each.
struct FileGrid {
    std::vector<FileRow> rows{FileRow{"SFL File", "Date", ""}};
    int FileCount() const { return static_cast<int>(rows.size()) - 1; }
};

// "*.mot" in MotMode, else "QP318_V????.SFL".
std::string FirmwarePattern(bool motMode);
// The platform's wildcard match: "?" one character, "*" any run, case-insensitive.
bool WildcardMatch(const std::string& pattern, const std::string& name);

// Appends a row per entry of dir (files, folders, hidden ones too) whose name
// matches pattern; true when at least one matched.
bool ListFirmwareFiles(const std::string& dir, const std::string& pattern, const DateTextFormat& format,
                       FileGrid& grid);
void SortFileList(FileGrid& grid);
void QuickSortRows(FileGrid& grid, int first, int last, int column);

// Fills headerLines with the lines before the first one that begins "S0" or
// "VS"; true when there is such a line. Throws ImageError when the file
// cannot be read.
bool ReadHeaderLines(const std::string& fileName, std::vector<std::string>& headerLines);

// What choosing a row shows: the text area's lines and whether WRITE must
// be switched off. An error (a file that cannot be read, a bad record) comes
// with the lines appended before it.
struct FileSelection {
    std::vector<std::string> memoLines;
    bool disableWrite = false;
    std::string error;  // empty when the selection went through
};
// The selection of one listed name: sets SelectedFile and KeyIndex = 0, then
// shows header lines and the sum line for "QP318"/"qp318" names.
FileSelection SelectFirmwareFile(ProgramState& state, const std::string& name);

}  // namespace ktrb
