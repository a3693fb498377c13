/*
 * Tests reading, writing and choosing the startup port through the settings file, each case in a
 * fresh scratch directory. On a first run the probe tries COM1 to COM10 in order, takes the first
 * that opens and writes it. An existing file decides the port without any probing and is never
 * rewritten. Unreadable files count as missing, and writes leave only the settings file behind.
 */
#include "serial/Settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "serial/SettingsFixture.h"

namespace ktrb {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Settings = settingstest::Settings;
using settingstest::kFileName;

TEST_F(Settings, FileNameIsTheProductNameWithIni) { EXPECT_EQ(SettingsFileNameFor("KTRB583"), "KTRB583.ini"); }

TEST_F(Settings, FirstRunTakesTheFirstPortThatOpensAndKeepsIt)
{
    // The probe stops at 4, the first to answer true, so 6 is never asked.
    const std::string label = SelectWithProbe({4, 6});

    EXPECT_EQ(state_.ComPortNo, 4);
    EXPECT_EQ(FileContent(), "4");
    EXPECT_EQ(label, "COM Port:COM4");
    EXPECT_THAT(probed_, ElementsAre(1, 2, 3, 4));
}

TEST_F(Settings, FirstRunWithoutAnyPortWritesNothing)
{
    state_.ComPortNo = 9;
    const std::string label = SelectWithProbe({11});

    // The 9 set before is replaced by 0 when nothing opens, and no file is written.
    EXPECT_EQ(state_.ComPortNo, 0);
    EXPECT_EQ(label, "COM Port:COM0");
    EXPECT_THAT(probed_, ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 10));
    EXPECT_THAT(DirectoryNames(), IsEmpty());
}

// A file that exists suppresses the probe, whatever it holds, and is not rewritten.
TEST_F(Settings, AnExistingFileDecidesWithoutProbing)
{
    struct Case {
        std::string content;
        std::int32_t port;
    };
    // Going by these cases, the first line may start with spaces and holds a decimal, or hex after
    // "$" or "0x". Trailing text or overflow gives port 1, and "$FFFFFFFF" comes out as -1 in 32
    // bits.
    const Case cases[] = {
        {"7", 7},  // even when COM7 does not exist
        {"0", 0},
        {"-3", -3},
        {"$0C", 12},
        {"0x1f", 31},
        {"  8", 8},
        {"12\r\n", 12},  // a line end ends the first line
        {"5\nabc", 5},   // only the first line counts
        {"", 1},         // no number: port 1
        {"abc", 1},
        {"12 ", 1},
        {"+", 1},
        {"$", 1},
        {"2147483648", 1},  // too large
        {"2147483647", 2147483647},
        {"$FFFFFFFF", -1},
    };
    for (const Case& c : cases) {
        WriteFile(c.content);
        state_.ComPortNo = 99;
        probed_.clear();
        const std::string label = SelectWithProbe({1, 2, 3});
        EXPECT_EQ(state_.ComPortNo, c.port) << '"' << c.content << '"';
        EXPECT_EQ(label, PortLabelText(c.port));
        EXPECT_THAT(probed_, IsEmpty()) << '"' << c.content << '"';
        // The file keeps its exact content, so a read never rewrites it.
        EXPECT_EQ(FileContent(), c.content);
    }
}

TEST_F(Settings, MissingFileReadsAsFalseAndLeavesThePort)
{
    state_.ComPortNo = 42;
    EXPECT_FALSE(ReadSettings(state_));
    EXPECT_EQ(state_.ComPortNo, 42);
}

// A settings "file" that opens but cannot be read (here a directory) counts
// as unreadable: the probe runs, and writing over it fails silently.
TEST_F(Settings, AFileThatCannotBeReadCountsAsMissing)
{
    fs::create_directory(kFileName);
    state_.ComPortNo = 42;
    EXPECT_FALSE(ReadSettings(state_));
    EXPECT_EQ(state_.ComPortNo, 42);

    // The failed read lets the probe run and take 2. Writing over the folder fails without a sound
    // and leaves no temporary file.
    SelectWithProbe({2});
    EXPECT_EQ(state_.ComPortNo, 2);
    EXPECT_TRUE(fs::is_directory(kFileName));
    EXPECT_THAT(DirectoryNames(), ElementsAre(kFileName));
}

TEST_F(Settings, WriteReplacesTheFileWithTheBareDecimal)
{
    // Each write replaces the old "123456789\r\n" entirely, with std::to_string's text, including
    // the sign of INT_MIN.
    const std::int32_t cases[] = {4, 0, -12, 160, INT_MAX, INT_MIN};
    for (std::int32_t port : cases) {
        WriteFile("123456789\r\n");
        state_.ComPortNo = port;
        WriteSettings(state_);
        EXPECT_EQ(FileContent(), std::to_string(port));
        EXPECT_THAT(DirectoryNames(), ElementsAre(kFileName));
    }
}

TEST_F(Settings, TheFileNameIsResolvedInTheCurrentDirectory)
{
    // The bare name is resolved against the current directory at each call: 5 goes to the scratch
    // folder and 6 to "firmware".
    fs::create_directory("firmware");
    state_.ComPortNo = 5;
    WriteSettings(state_);
    fs::current_path("firmware");
    state_.ComPortNo = 6;
    WriteSettings(state_);

    EXPECT_EQ(FileContent(), "6");
    fs::current_path("..");
    EXPECT_EQ(FileContent(), "5");
}

}  // namespace
}  // namespace ktrb
