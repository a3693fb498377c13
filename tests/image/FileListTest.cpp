/*
 * Tests the firmware file list and its selection. WildcardMatch and FirmwarePattern decide which
 * names ListFirmwareFiles puts into a FileGrid whose row 0 is the title row, and DateText makes
 * each row's date text. SortFileList and QuickSortRows order rows by that text, newest first, then
 * by name. ReadHeaderLines and SelectFirmwareFile read the lines before a chosen file's first
 * record. The listing tests set file times in local time in a scratch folder, and the selection
 * tests make that folder the working directory so bare names resolve there.
 */
#include "image/FileList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "image/ImageFile.h"
#include "image/SflText.h"
#include "support/ScratchDir.h"

namespace ktrb {
namespace {

using test::ScratchDir;
using test::SetLocalMTime;

std::vector<std::string> Names(const FileGrid& grid)
{
    std::vector<std::string> names;
    // Starts at 1 to skip the title row every FileGrid holds.
    for (std::size_t i = 1; i < grid.rows.size(); ++i) names.push_back(grid.rows[i].name);
    return names;
}

struct WildcardCase {
    const char* pattern;
    const char* name;
    bool matches;
};

TEST(WildcardMatchTest, QuestionMarkStarAndCaseAsOnWindows)
{
    // Case is ignored, ? takes exactly one character, * takes any run including none, a leading
    // dot is an ordinary character, and the match must cover the whole name.
    const WildcardCase cases[] = {
        {"QP318_V????.SFL", "QP318_V0001.SFL", true},
        {"QP318_V????.SFL", "qp318_v0001.sfl", true},
        {"QP318_V????.SFL", "QP318_VABCD.SFL", true},
        {"QP318_V????.SFL", "QP318_V001.SFL", false},
        {"QP318_V????.SFL", "QP318_V00001.SFL", false},
        {"QP318_V????.SFL", "xQP318_V0001.SFL", false},
        {"QP318_V????.SFL", "QP318_V0001.SFL.bak", false},
        {"*.mot", "a.mot", true},
        {"*.mot", "A.MOT", true},
        {"*.mot", ".mot", true},
        {"*.mot", "a.b.mot", true},
        {"*.mot", ".hidden.mot", true},
        {"*.mot", "a.mot2", false},
        {"*.mot", "amot", false},
        {"*.mot", "a.mo", false},
        {"*a*b", "xxaxxbxb", true},
        {"*", "", true},
        {"?", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
    }
}

TEST(FirmwarePatternTest, ByMode)
{
    EXPECT_EQ(FirmwarePattern(false), "QP318_V????.SFL");
    EXPECT_EQ(FirmwarePattern(true), "*.mot");
}

TEST(DateTextTest, ShortDateThenTheLongTimeUnlessMidnight)
{
    const DateTextFormat format = DefaultDateTextFormat();
    EXPECT_EQ(DateText({2026, 12, 16, 23, 41, 6}, format), "2026/12/16 23:41:06");
    // Exact midnight prints the date alone; two seconds past it keeps the time.
    EXPECT_EQ(DateText({2026, 1, 2, 0, 0, 0}, format), "2026/01/02");
    EXPECT_EQ(DateText({2026, 1, 2, 0, 0, 2}, format), "2026/01/02 00:00:02");
}

class ListFirmwareFilesTest : public ::testing::Test {
protected:
    ScratchDir dir_;

    std::string Touch(const std::string& name, int y, int mo, int d, int h, int mi, int s)
    {
        // Only the name and the local modification time matter to the listing; the bare S0 content
        // is never read.
        const std::string path = dir_.Write(name, "S0\n");
        SetLocalMTime(path, y, mo, d, h, mi, s);
        return path;
    }

    FileGrid List(bool motMode, const DateTextFormat& format = DefaultDateTextFormat())
    {
        FileGrid grid;
        // found_ keeps the answer of ListFirmwareFiles, and the grid is sorted as the list shows
        // it.
        found_ = ListFirmwareFiles(dir_.Path().string(), FirmwarePattern(motMode), format, grid);
        SortFileList(grid);
        return grid;
    }

    bool found_ = false;
};

TEST_F(ListFirmwareFilesTest, NewestDateTextFirstThenGreaterName)
{
    Touch("QP318_V0001.SFL", 2025, 12, 31, 23, 59, 58);
    Touch("QP318_V0002.SFL", 2026, 1, 2, 9, 0, 0);
    Touch("QP318_V0003.SFL", 2026, 1, 2, 10, 0, 0);
    Touch("QP318_V0004.SFL", 2026, 1, 2, 9, 0, 1);  // the same DOS time as V0002
    Touch("QP318_V0005.SFL", 2026, 1, 2, 0, 0, 0);  // midnight: the date alone
    Touch("other.SFL", 2030, 1, 1, 1, 1, 1);
    const FileGrid grid = List(false);
    EXPECT_TRUE(found_);
    // Dates descend, so 10:00:00 comes first. V0004's odd second is dropped, so it ties with V0002
    // at 09:00:00 and the greater name goes first. The bare 2026/01/02 is a prefix of the timed
    // texts and sorts below them. other.SFL fails the pattern although it is newest.
    EXPECT_EQ(Names(grid), (std::vector<std::string>{"QP318_V0003.SFL", "QP318_V0004.SFL", "QP318_V0002.SFL",
                                                     "QP318_V0005.SFL", "QP318_V0001.SFL"}));
    EXPECT_EQ(grid.rows[2].date, "2026/01/02 09:00:00") << "seconds cut to an even number";
    EXPECT_EQ(grid.rows[4].date, "2026/01/02");
    EXPECT_EQ(grid.rows[0].name, "SFL File");
    EXPECT_EQ(grid.rows[0].date, "Date");
}

TEST_F(ListFirmwareFilesTest, OrderIsByTheTextNotByTheTime)
{
    Touch("QP318_V0001.SFL", 2026, 1, 31, 12, 0, 0);
    Touch("QP318_V0002.SFL", 2026, 2, 1, 12, 0, 0);
    DateTextFormat dayFirst = DefaultDateTextFormat();
    dayFirst.shortDate = [](const DosDateTime& d) {
        char text[16];
        std::snprintf(text, sizeof text, "%02d.%02d.%04d", d.day, d.month, d.year);
        return std::string(text);
    };
    const FileGrid grid = List(false, dayFirst);
    // As text 31.01.2026 is greater than 01.02.2026, so the older V0001 comes first.
    EXPECT_EQ(Names(grid), (std::vector<std::string>{"QP318_V0001.SFL", "QP318_V0002.SFL"}));
    EXPECT_EQ(grid.rows[1].date, "31.01.2026 12:00:00");
}

TEST_F(ListFirmwareFilesTest, HiddenFilesAndFoldersAreListed)
{
    Touch(".hidden.mot", 2026, 1, 1, 1, 0, 0);
    Touch("b.MOT", 2026, 1, 1, 2, 0, 0);
    std::filesystem::create_directory(dir_.Path() / "folder.mot");
    SetLocalMTime(dir_.Path() / "folder.mot", 2026, 1, 1, 3, 0, 0);
    Touch("c.mot.txt", 2026, 1, 1, 4, 0, 0);
    // A folder matching *.mot is listed like a file and a leading dot hides nothing; the order
    // follows the set times from 03:00 down to 01:00; the SFL pattern matches none of these, so
    // found_ is false.
    EXPECT_EQ(Names(List(true)), (std::vector<std::string>{"folder.mot", "b.MOT", ".hidden.mot"}));
    EXPECT_TRUE(Names(List(false)).empty());
    EXPECT_FALSE(found_);
}

TEST_F(ListFirmwareFilesTest, NothingMatchesLeavesTheTitleRowAlone)
{
    const FileGrid grid = List(false);
    EXPECT_FALSE(found_);
    // When nothing is found the title row remains.
    EXPECT_EQ(grid.rows.size(), 1u);
}

TEST_F(ListFirmwareFilesTest, MissingFolderIsASearchThatFindsNothing)
{
    FileGrid grid;
    EXPECT_FALSE(ListFirmwareFiles((dir_.Path() / "gone").string(), "*.mot", DefaultDateTextFormat(), grid));
    EXPECT_EQ(grid.rows.size(), 1u);
}

TEST(QuickSortRowsTest, DescendingByUnsignedBytesKeepingRowsWhole)
{
    // A fixed seed repeats the same 200 rounds on every run; bytes 0xE9, 0x80 and 0x7F check that
    // comparison is unsigned, so 0xE9 must sort above 'a'.
    std::mt19937 random(7);
    const std::string alphabet = std::string("aAbB0 ~") + "\xE9\x80\x7F";
    for (int round = 0; round < 200; ++round) {
        FileGrid grid;
        const int n = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < n; ++i) {
            std::string key;
            for (std::size_t len = random() % 4; len > 0; --len) key += alphabet[random() % alphabet.size()];
            grid.rows.push_back(FileRow{"name" + std::to_string(i), key, "tag" + std::to_string(i)});
        }
        // The reference is a stable descending sort by unsigned bytes; only dates are compared
        // below, because rows with equal dates may end in either order.
        FileGrid expected = grid;
        std::stable_sort(expected.rows.begin() + 1, expected.rows.end(), [](const FileRow& a, const FileRow& b) {
            return std::lexicographical_compare(
                b.date.begin(), b.date.end(), a.date.begin(), a.date.end(),
                [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
        });
        // Sorts rows 1 through n, the rows the loop below checks.
        QuickSortRows(grid, 1, n, 1);
        for (int i = 1; i <= n; ++i) {
            EXPECT_EQ(grid.rows[i].date, expected.rows[i].date) << "round " << round << " row " << i;
            // name, date and the third column move together
            EXPECT_EQ(grid.rows[i].name.substr(4), grid.rows[i].unused.substr(3));
        }
    }
}

TEST(SortFileListTest, RunsOfEqualDatesSortByNameEachOnItsOwn)
{
    FileGrid grid;
    for (const auto& [name, date] : std::vector<std::pair<std::string, std::string>>{
             {"b", "2"}, {"a", "1"}, {"c", "2"}, {"z", "3"}, {"d", "1"}, {"y", "1"}}) {
        grid.rows.push_back(FileRow{name, date, ""});
    }
    SortFileList(grid);
    // Dates descend 3, 2, 1, and each run of equal dates is ordered by name descending: c before
    // b, y before d before a.
    EXPECT_EQ(Names(grid), (std::vector<std::string>{"z", "c", "b", "y", "d", "a"}));
}

TEST(SortFileListTest, TitleRowAloneAndOneRow)
{
    FileGrid empty;
    // A default FileGrid already holds the title row, so this sorts nothing, and the row pushed
    // next is the only data row.
    SortFileList(empty);
    EXPECT_EQ(empty.rows.size(), 1u);
    FileGrid one;
    one.rows.push_back(FileRow{"QP318_V0001.SFL", "x", ""});
    SortFileList(one);
    EXPECT_EQ(Names(one), std::vector<std::string>{"QP318_V0001.SFL"});
}

struct HeaderCase {
    const char* name;
    std::string text;
    bool found;
    std::vector<std::string> lines;
};

TEST(ReadHeaderLinesTest, LinesBeforeTheFirstS0OrVsLine)
{
    // A header ends at the first line starting S0 or VS in column one; LF and CR LF both end
    // lines; without such a line the result is false with every line; Ctrl-Z stops the read.
    const HeaderCase cases[] = {
        {"HeaderThenS0", "one\r\ntwo\nS0030000FC\nthree\n", true, {"one", "two"}},
        {"S0First", "S0030000FC\nx\n", true, {}},
        {"VsLine", "h\nVS\x01\x02\n", true, {"h"}},
        {"S0NotAtColumnOneIsAHeaderLine", "Version S0\n S0\nS0\n", true, {"Version S0", " S0"}},
        {"None", "a\n\nb", false, {"a", "", "b"}},
        {"CtrlZEndsIt", "a\n\x1AS0\n", false, {"a"}},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        const std::string path = dir.Write(c.name, c.text);
        // Pre-filled, so each case also shows that earlier content is replaced.
        std::vector<std::string> lines{"stale"};
        EXPECT_EQ(ReadHeaderLines(path, lines), c.found) << c.name;
        EXPECT_EQ(lines, c.lines) << c.name;
    }
    std::vector<std::string> lines;
    EXPECT_THROW(ReadHeaderLines((dir.Path() / "missing").string(), lines), ImageError);
}

// The selection of a listed name, as a click on the grid makes it.
class SelectFirmwareFileTest : public ::testing::Test {
protected:
    ScratchDir dir_;
    // Declared after dir_ because members are built in declaration order: the folder exists before
    // it becomes the working directory.
    test::WorkingDirectory cd_{dir_.Path()};
    ProgramState state_;
};

TEST_F(SelectFirmwareFileTest, ShowsHeaderLinesAndTheSumLine)
{
    dir_.Write("QP318_V0001.SFL", EncipherFileText("Model QV-614\r\nV1\r\nS0030000FC\r\nS1040000AA\r\n", "x"));
    // A stale index: selection reads the file from key position 0 and leaves the index where that
    // read ends.
    state_.KeyIndex = 17;
    const FileSelection s = SelectFirmwareFile(state_, "QP318_V0001.SFL");
    // An image of 0x80000 bytes of 0xFF sums to 0x07F80000; the record puts 0xAA in place of one
    // 0xFF.
    EXPECT_EQ(s.memoLines, (std::vector<std::string>{"Model QV-614", "V1", SumLine(0x07F80000u - 0xFF + 0xAA)}));
    EXPECT_FALSE(s.disableWrite);
    EXPECT_EQ(s.error, "");
    EXPECT_EQ(state_.SelectedFile, "QP318_V0001.SFL");
    EXPECT_EQ(state_.KeyIndex, 18) << "the read from 0 deciphered 8 + 10 characters";
    // Selecting the same row again gives the same result.
    EXPECT_EQ(SelectFirmwareFile(state_, "QP318_V0001.SFL").memoLines, s.memoLines);
}

TEST_F(SelectFirmwareFileTest, OnlyQp318NamesInEitherExactCaseAreShown)
{
    const std::string text = "S0030000FC\n";
    for (const char* name : {"qp318_v0002.mot", "Qp318_V0003.mot", "other.mot"}) dir_.Write(name, text);
    // The all-lower-case name is shown; the mixed-case and other names below are not.
    EXPECT_EQ(SelectFirmwareFile(state_, "qp318_v0002.mot").memoLines.size(), 1u);
    for (const char* name : {"Qp318_V0003.mot", "other.mot"}) {
        state_.KeyIndex = 5;
        const FileSelection s = SelectFirmwareFile(state_, name);
        EXPECT_TRUE(s.memoLines.empty()) << name;
        EXPECT_FALSE(s.disableWrite) << name;
        EXPECT_EQ(state_.SelectedFile, name);
        // A name that is not shown still becomes the selection, keeps Write enabled and resets the
        // key index from 5 to 0.
        EXPECT_EQ(state_.KeyIndex, 0);
    }
}

TEST_F(SelectFirmwareFileTest, FileWithoutS0OrVsSwitchesWriteOff)
{
    dir_.Write("QP318_V0004.SFL", "only text\n");
    const FileSelection s = SelectFirmwareFile(state_, "QP318_V0004.SFL");
    EXPECT_TRUE(s.disableWrite);
    EXPECT_TRUE(s.memoLines.empty());
    EXPECT_EQ(s.error, "");
}

TEST_F(SelectFirmwareFileTest, UnreadableNameShowsNothingAndReportsTheError)
{
    // A folder under a firmware name fails to read just like the missing V0006; both keep Write
    // enabled and report an error that starts with the name.
    std::filesystem::create_directory(dir_.Path() / "QP318_V0005.SFL");
    for (const char* name : {"QP318_V0005.SFL", "QP318_V0006.SFL"}) {
        const FileSelection s = SelectFirmwareFile(state_, name);
        EXPECT_TRUE(s.memoLines.empty());
        EXPECT_FALSE(s.disableWrite);
        EXPECT_EQ(s.error.rfind(std::string(name) + ": cannot ", 0), 0u) << s.error;
    }
}

TEST_F(SelectFirmwareFileTest, BadRecordKeepsTheHeaderLinesWithoutSum)
{
    dir_.Write("QP318_V0007.SFL", "Head\nS0030000FC\nS1050000AAXX\n");
    const FileSelection s = SelectFirmwareFile(state_, "QP318_V0007.SFL");
    EXPECT_EQ(s.memoLines, std::vector<std::string>{"Head"});
    // The third line fails on its data bytes: the header line stays, the sum line is left out, and
    // the error gives the file name and line number.
    EXPECT_EQ(s.error.rfind("QP318_V0007.SFL:3: data byte 2", 0), 0u) << s.error;
}

}  // namespace
}  // namespace ktrb
