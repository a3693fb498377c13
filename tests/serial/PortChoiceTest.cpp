/*
 * Tests the port-choice helpers. PreselectedEntry picks the entry to highlight for the port in
 * use, PortNumberOfEntry turns a chosen entry back into a port number, and ApplyChosenPort stores
 * a newly chosen port. The ApplyChosenPort cases run in a scratch directory that becomes the
 * current directory, so the bare settings-file name lands there.
 */
#include "serial/PortChoice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/FakeSysfs.h"
#include "support/ScratchDir.h"

namespace ktrb {
namespace {

using test::ScratchDir;

TEST(PortChoice, Preselection)
{
    struct Case {
        std::int32_t comPortNo;
        std::vector<std::string> entries;
        std::optional<std::size_t> selected;
    };
    // Going by these cases, the expected index is the first entry containing "COM" followed by the
    // number as a case-sensitive substring, else 0, and nothing for an empty list.
    const Case cases[] = {
        {1, {"COM3", "COM12"}, 1},                                // the substring COM1 matches COM12
        {0, {"COM3", "COM10"}, 0},                                // "COM0" is in neither: the first entry
        {5, {"COM3", "COM4"}, 0},                                 // no match: the first entry
        {3, {}, std::nullopt},                                    // empty list: nothing
        {1, {"COM1   [/dev/ttyS0]", "COM10   [/dev/ttyS9]"}, 0},  // the port itself comes first
        {33, {"COM1", "COM33   (VMQ-42)   [/dev/ttyUSB0]"}, 1},
        {3, {"com3", "COM4"}, 0},  // case-sensitive: no match, first entry
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PreselectedEntry(c.entries, c.comPortNo), c.selected) << c.comPortNo;
    }
}

TEST(PortChoice, NumberReadBackFromCharactersFourToSeven)
{
    struct Case {
        const char* entry;
        std::int32_t comPortNo;
        std::int32_t number;
    };
    // Characters four to seven are indexes 3 to 6, the four after "COM": "COM12345" gives "1234",
    // and "COM$1F" gives "$1F", read as hexadecimal 31.
    const Case cases[] = {
        {"COM12", 3, 12},
        {"COM12   (VMQ-42)", 3, 12},
        {"COM3   (VMQ-40)", 1, 3},
        {"COM1000", 1, 1000},
        {"COM33   (VMQ-42)   [/dev/ttyUSB0]", 1, 33},
        {"COM1   [/dev/ttyS0]", 5, 1},
        {"COM12345", 9, 1234},  // only four characters count
        {"COM", 9, 9},          // nothing to convert: the port in use
        {"COMX", 9, 9},
        {"", 9, 9},
        {"COM$1F", 9, 31},  // the same conversion as the settings file
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PortNumberOfEntry(c.entry, c.comPortNo), c.number) << '"' << c.entry << '"';
    }
}

class ApplyChosenPortTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so previousDir_ is taken before the body changes
    // directory. The destructor body restores the directory before scratch_ is destroyed, so the
    // process never stands inside a removed directory.
    ApplyChosenPortTest() : previousDir_(std::filesystem::current_path())
    {
        std::filesystem::current_path(scratch_.Path());
        state_.SettingsFileName = "KTRB583.ini";
    }
    ~ApplyChosenPortTest() override { std::filesystem::current_path(previousDir_); }

    ScratchDir scratch_;
    ProgramState state_;

private:
    std::filesystem::path previousDir_;
};

TEST_F(ApplyChosenPortTest, AnotherPortIsTakenAndWritten)
{
    state_.ComPortNo = 3;
    // Going by the expected content, the new port is written as a bare decimal with no line end.
    EXPECT_TRUE(ApplyChosenPort(state_, 12));
    EXPECT_EQ(state_.ComPortNo, 12);
    std::ifstream in("KTRB583.ini", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "12");
}

TEST_F(ApplyChosenPortTest, ThePortInUseWritesNothing)
{
    state_.ComPortNo = 3;
    // Choosing the port already in use returns false, and no file is created.
    EXPECT_FALSE(ApplyChosenPort(state_, 3));
    EXPECT_EQ(state_.ComPortNo, 3);
    EXPECT_FALSE(std::filesystem::exists("KTRB583.ini"));
}

}  // namespace
}  // namespace ktrb
