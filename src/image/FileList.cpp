#include "image/FileList.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "image/ImageFile.h"
#include "image/TextLines.h"

namespace ktrb {

namespace {

namespace fs = std::filesystem;

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Byte-wise comparison of 8-bit texts, each byte unsigned; a text that is the
// beginning of a longer one is the smaller.
int CompareBytes(const std::string& a, const std::string& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

const std::string& Cell(const FileRow& row, int column)
{
    switch (column) {
        case 0: return row.name;
        case 1: return row.date;
        default: return row.unused;
    }
}

// The file clock's time on the system clock. An older C++ library
// (Emscripten's, for the web page) lacks to_sys; its file clock counts from
// the system clock's epoch.
template <class FileClock = std::chrono::file_clock>
std::chrono::system_clock::time_point ToSystemTime(typename FileClock::time_point time)
{
    if constexpr (requires { FileClock::to_sys(time); }) {
        return std::chrono::time_point_cast<std::chrono::system_clock::duration>(FileClock::to_sys(time));
    } else {
        return std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(time.time_since_epoch()));
    }
}

DosDateTime ToDosDateTime(fs::file_time_type mtime)
{
    const auto sys = ToSystemTime(mtime);
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(sys));
    DosDateTime d;
    const std::tm* local = std::localtime(&t);       // one thread reads the list
    if (local && local->tm_year + 1900 >= d.year) {  // a DOS date starts in 1980
        d.year = local->tm_year + 1900;
        d.month = local->tm_mon + 1;
        d.day = local->tm_mday;
        d.hour = local->tm_hour;
        d.minute = local->tm_min;
        d.second = local->tm_sec / 2 * 2;  // a DOS time counts seconds in twos
    }
    return d;
}

}  // namespace

DateTextFormat DefaultDateTextFormat()
{
    DateTextFormat format;
    format.shortDate = [](const DosDateTime& d) {
        char text[32];
        std::snprintf(text, sizeof text, "%04d/%02d/%02d", d.year, d.month, d.day);
        return std::string(text);
    };
    format.longTime = [](const DosDateTime& d) {
        char text[32];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", d.hour, d.minute, d.second);
        return std::string(text);
    };
    return format;
}

std::string DateText(const DosDateTime& time, const DateTextFormat& format)
{
    std::string text = format.shortDate(time);
    if (time.hour != 0 || time.minute != 0 || time.second != 0) {
        text += ' ';
        text += format.longTime(time);
    }
    return text;
}

std::string FirmwarePattern(bool motMode) { return motMode ? "*.mot" : "QP318_V????.SFL"; }

bool WildcardMatch(const std::string& pattern, const std::string& name)
{
    // Greedy match with one back-tracking point: the last "*" seen.
    std::size_t p = 0, n = 0;
    std::size_t starP = std::string::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool ListFirmwareFiles(const std::string& dir, const std::string& pattern, const DateTextFormat& format, FileGrid& grid)
{
    std::error_code ec;
    fs::directory_iterator it(dir.empty() ? fs::path(".") : fs::path(dir), ec);
    bool found = false;
    // A folder that cannot be searched, or a search that breaks off, lists
    // what it found so far, as the platform's directory search does.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        const std::string name = entry.path().filename().string();
        if (!WildcardMatch(pattern, name)) continue;
        // Folders and links are listed like files; a link's own time is taken
        // when its target is gone.
        // Folders are listed like files. An entry without a time (a link
        // whose target is gone) shows the first DOS date.
        std::error_code timeError;
        const auto mtime = entry.last_write_time(timeError);
        const DosDateTime time = timeError ? DosDateTime{} : ToDosDateTime(mtime);
        grid.rows.push_back(FileRow{name, DateText(time, format), ""});
        found = true;
    }
    return found;
}

void QuickSortRows(FileGrid& grid, int first, int last, int column)
{
    auto& rows = grid.rows;
    const std::string pivot = Cell(rows[static_cast<std::size_t>((first + last) / 2)], column);
    int i = first;
    int j = last;
    do {
        while (CompareBytes(Cell(rows[static_cast<std::size_t>(i)], column), pivot) > 0) ++i;
        while (CompareBytes(pivot, Cell(rows[static_cast<std::size_t>(j)], column)) > 0) --j;
        if (i <= j) {
            std::swap(rows[static_cast<std::size_t>(i)], rows[static_cast<std::size_t>(j)]);  // whole rows
            ++i;
            --j;
        }
    } while (i <= j);
    if (first < j) QuickSortRows(grid, first, j, column);
    if (i < last) QuickSortRows(grid, i, last, column);
}

void SortFileList(FileGrid& grid)
{
    const int n = grid.FileCount();
    if (n < 1) return;
    QuickSortRows(grid, 1, n, 1);
    // Rows with equal date texts: by name, each run on its own.
    int runStart = 1;
    for (int row = 2; row <= n + 1; ++row) {
        if (row <= n &&
            grid.rows[static_cast<std::size_t>(row)].date == grid.rows[static_cast<std::size_t>(runStart)].date) {
            continue;
        }
        if (row - 1 > runStart) QuickSortRows(grid, runStart, row - 1, 0);
        runStart = row;
    }
}

bool ReadHeaderLines(const std::string& fileName, std::vector<std::string>& headerLines)
{
    headerLines.clear();
    FileLineReader lines(fileName);
    std::string_view line;
    while (lines.Next(line)) {
        if (line.starts_with("S0") || line.starts_with("VS")) return true;
        headerLines.emplace_back(line);
    }
    return false;
}

FileSelection SelectFirmwareFile(ProgramState& state, const std::string& name)
{
    FileSelection selection;
    state.SelectedFile = name;
    state.KeyIndex = 0;
    if (!name.starts_with("QP318") && !name.starts_with("qp318")) return selection;
    try {
        std::vector<std::string> headerLines;
        if (!ReadHeaderLines(name, headerLines)) {
            selection.disableWrite = true;
            return selection;
        }
        selection.memoLines = std::move(headerLines);
        selection.memoLines.push_back(ComputeImageSum(state));
    } catch (const ImageError& e) {
        selection.error = e.what();
    }
    return selection;
}

}  // namespace ktrb
