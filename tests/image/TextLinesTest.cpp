/*
 * Tests that the in-memory LineCursor and the block-reading FileLineReader split text into the
 * same lines with the same 1-based line numbers. Both take LF or CRLF as a line end, drop lone
 * CRs, stop at Ctrl-Z and treat NUL like any other byte. Several cases place a line end or a
 * Ctrl-Z right at the 64 KiB block boundary, and random texts compare the two readers over many
 * boundaries. Further tests cover the line endings and Ctrl-Z tail that LineCursor reports, and
 * the ImageError raised when a file cannot be opened or read.
 */
#include "image/TextLines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "image/ImageFile.h"
#include "support/ScratchDir.h"

namespace ktrb {
namespace {

// The first block is 65,536 bytes, so texts of 64 KiB or more cross at least one block end.
constexpr std::size_t kBlock = 64 * 1024;  // the file reader's first buffer

// After each line, LineNumber() must equal the count of lines returned so far, so numbering is
// 1-based with no gaps.
std::vector<std::string> MemoryLines(const std::string& text)
{
    LineCursor cursor(text);
    std::vector<std::string> lines;
    std::string_view line;
    while (cursor.Next(line)) {
        lines.emplace_back(line);
        EXPECT_EQ(cursor.LineNumber(), static_cast<long>(lines.size()));
    }
    return lines;
}

// Same checks through a file on disk, read block by block.
std::vector<std::string> FileLines(const test::ScratchDir& dir, const std::string& text)
{
    FileLineReader reader(dir.Write("lines.txt", text));
    std::vector<std::string> lines;
    std::string_view line;
    while (reader.Next(line)) {
        lines.emplace_back(line);
        EXPECT_EQ(reader.LineNumber(), static_cast<long>(lines.size()));
    }
    return lines;
}

struct LinesCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

// "OnlyCrs" drops both CRs and leaves one empty last line, while "Empty" yields no line at all.
// nearBlock has kBlock - 1 bytes, so the next byte is the last of the first block: a CR there
// splits CRLF across two blocks. The long line spans more than three blocks.
TEST(LineRulesTest, BothReadersSplitAlike)
{
    const std::string longLine(3 * kBlock + 17, 'L');
    const std::string nearBlock(kBlock - 1, 'a');  // its line end straddles the first block's end
    const LinesCase cases[] = {
        {"Empty", "", {}},
        {"Lf", "a\nb\n", {"a", "b"}},
        {"CrLf", "a\r\nb\r\n", {"a", "b"}},
        {"LastLineWithoutEnd", "a\nb", {"a", "b"}},
        {"EmptyLines", "\n\r\n\n", {"", "", ""}},
        {"LoneCrDropped", "a\rb\nc\r", {"ab", "c"}},
        {"OnlyCrs", "\r\r", {""}},
        {"CrCrLf", "a\r\r\nb", {"a", "b"}},
        {"CtrlZEndsTheFile",
         "a\nb\x1A"
         "c\nd\n",
         {"a", "b"}},
        {"CtrlZAtALineStart",
         "a\n\x1A"
         "b\n",
         {"a"}},
        {"NulIsAByteLikeAnyOther", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
        {"LineLongerThanTheBuffer", "x\n" + longLine + "\r\ny", {"x", longLine, "y"}},
        {"CrLfAcrossTheBlockEnd", nearBlock + "\r\nz\n", {nearBlock, "z"}},
        {"LfRightAfterTheBlockEnd", nearBlock + "b\nz", {nearBlock + "b", "z"}},
        {"CtrlZInTheSecondBlock", nearBlock + "\nq\x1Arest", {nearBlock, "q"}},
    };
    test::ScratchDir dir;
    for (const auto& c : cases) {
        EXPECT_EQ(MemoryLines(c.text), c.lines) << c.name;
        EXPECT_EQ(FileLines(dir, c.text), c.lines) << c.name;
    }
}

// Seed 11 makes the run repeatable. Each text is 128 to 192 KiB long and made only of line-end
// bytes, "S", "0" and "a", so ends fall at many block offsets.
TEST(LineRulesTest, RandomTextsSplitAlikeInBothReaders)
{
    std::mt19937 random(11);
    const char alphabet[] = {'a', '\r', '\n', 'S', '0'};
    test::ScratchDir dir;
    for (int round = 0; round < 20; ++round) {
        std::string text(kBlock * 2 + random() % kBlock, 'a');
        for (auto& c : text) c = alphabet[random() % sizeof alphabet];
        EXPECT_EQ(FileLines(dir, text), MemoryLines(text)) << "round " << round;
    }
}

// Ending() is the line's own terminator, empty for a line cut short by Ctrl-Z. Tail() is
// everything from the Ctrl-Z on, so a conversion can write the text back unchanged.
TEST(LineRulesTest, EndingsAndTailForTheTextConversions)
{
    LineCursor cursor("a\r\nb\nc\x1Atail\n");
    std::string_view line;
    std::string endings;
    while (cursor.Next(line)) endings += std::string(line) + "[" + std::string(cursor.Ending()) + "]";
    EXPECT_EQ(endings, "a[\r\n]b[\n]c[]");
    EXPECT_EQ(cursor.Tail(), "\x1Atail\n");
}

// FileLineReader fails when it is built, before any Next call, and ReadWholeFile fails the same
// way.
TEST(LineRulesTest, UnopenableFileIsAnImageError)
{
    test::ScratchDir dir;
    EXPECT_THROW(FileLineReader((dir.Path() / "none").string()), ImageError);
    EXPECT_THROW(ReadWholeFile((dir.Path() / "none").string()), ImageError);
}

TEST(LineRulesTest, FolderCannotBeRead)
{
    test::ScratchDir dir;
    // Opening a folder may work; reading it must fail cleanly.
    EXPECT_THROW(
        {
            FileLineReader reader(dir.Path().string());
            std::string_view line;
            while (reader.Next(line)) {}
        },
        ImageError);
}

}  // namespace
}  // namespace ktrb
