/*
 * Checks the pure rules that decide which device names are serial ports, which cable kind a name
 * or driver stands for, how a port's list text is built, how entries sort and in which order ports
 * are probed at start-up. Each test feeds fixed inputs to one free function and compares the
 * output, mostly through case tables looped with the input streamed on failure, so a failing row
 * names itself. SortedTexts builds bare entries from number and text pairs, so the sort tests
 * depend only on those two keys.
 */
#include "serial/ComPortRules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ktrb {
namespace {

using ::testing::ElementsAreArray;

// A name is accepted only when it has one of the case-sensitive prefixes and more after it; MODEM
// in any letter case rules a name out, which is why COMMODEM fails despite its COM prefix.
TEST(ComPortRules, SerialValueNames)
{
    struct Case {
        const char* name;
        bool serial;
    };
    const Case cases[] = {
        {"\\Device\\Serial0", true},
        {"\\Device\\USBSER000", true},
        {"\\Device\\VCP0", true},
        {"COM7", true},
        {"\\Device\\Modem0", false},  // MODEM in any letter case
        {"\\Device\\mOdEm", false},
        {"COMMODEM", false},
        {"COM", false},  // the prefix alone
        {"\\Device\\", false},
        {"Serial0", false},
        {"\\device\\Serial0", false},  // prefixes are case-sensitive
        {"", false},
    };
    for (const Case& c : cases) {
        // Streaming the name makes a failing row say which input it was.
        EXPECT_EQ(IsSerialValueName(c.name), c.serial) << c.name;
    }
}

// The kind comes from a USBSER or VCP part of a value name, with USBSER winning when both appear,
// or from the cdc_acm and ftdi_sio driver names; any other name, the empty one included, gives
// None.
TEST(ComPortRules, CableKindOfValueNameAndDriver)
{
    EXPECT_EQ(CableKindForValueName("\\Device\\USBSER000"), CableKind::Vmq40);
    EXPECT_EQ(CableKindForValueName("\\Device\\VCP0"), CableKind::Vmq42);
    EXPECT_EQ(CableKindForValueName("\\Device\\VCP0\\Device\\USBSER000"), CableKind::Vmq40);  // USBSER first
    EXPECT_EQ(CableKindForValueName("\\Device\\usbser000"), CableKind::None);                 // case-sensitive
    EXPECT_EQ(CableKindForValueName("\\Device\\Serial0"), CableKind::None);
    EXPECT_EQ(CableKindForDriver("cdc_acm"), CableKind::Vmq40);
    EXPECT_EQ(CableKindForDriver("ftdi_sio"), CableKind::Vmq42);
    EXPECT_EQ(CableKindForDriver("pl2303"), CableKind::None);
    EXPECT_EQ(CableKindForDriver(""), CableKind::None);
}

// The text is the port name, then three spaces and the kind in parentheses, then three spaces and
// the device node in brackets when one is given; with kind None and no node only the port name is
// left, e.g. COM1.
TEST(ComPortRules, EntryTextKeepsTheNumberInCharactersFourToSeven)
{
    EXPECT_EQ(ComPortEntryText("COM3", CableKind::Vmq42, ""), "COM3   (VMQ-42)");
    EXPECT_EQ(ComPortEntryText("COM12", CableKind::Vmq40, ""), "COM12   (VMQ-40)");
    EXPECT_EQ(ComPortEntryText("COM1", CableKind::None, ""), "COM1");
    EXPECT_EQ(ComPortEntryText("COM33", CableKind::Vmq42, "/dev/ttyUSB0"), "COM33   (VMQ-42)   [/dev/ttyUSB0]");
    EXPECT_EQ(ComPortEntryText("COM1", CableKind::None, "/dev/ttyS0"), "COM1   [/dev/ttyS0]");
}

// Wraps each pair in an entry with kind None and empty other fields, sorts, and returns only the
// texts, so the result shows the order the sort chose.
std::vector<std::string> SortedTexts(std::vector<std::pair<std::int32_t, std::string>> ports)
{
    std::vector<ComPortEntry> entries;
    for (auto& [number, text] : ports) {
        entries.push_back({number, text, CableKind::None, "", "", std::nullopt});
    }
    SortComPortEntries(entries);
    std::vector<std::string> texts;
    for (const ComPortEntry& e : entries) {
        texts.push_back(e.text);
    }
    return texts;
}

// Numbers compare as integers, so COM999 sorts before COM1000 even though its text is greater;
// equal numbers fall back to a case-insensitive text compare, and duplicates are kept.
TEST(ComPortRules, SortIsByNumberThenTextIgnoringCase)
{
    struct Case {
        std::vector<std::pair<std::int32_t, std::string>> in;
        std::vector<std::string> out;
    };
    const Case cases[] = {
        // By number, not by text.
        {{{2, "COM2"}, {10, "COM10"}, {1, "COM1"}}, {"COM1", "COM2", "COM10"}},
        {{{1000, "COM1000"}, {999, "COM999"}}, {"COM999", "COM1000"}},
        {{{3, "COM3   (VMQ-42)"}, {12, "COM12   (VMQ-40)"}, {1, "COM1"}},
         {"COM1", "COM3   (VMQ-42)", "COM12   (VMQ-40)"}},
        // Negative numbers come first.
        {{{5, "COM5"}, {-1, "COM-1"}}, {"COM-1", "COM5"}},
        // The same number: the text decides, without regard to case.
        {{{5, "COM5   b"}, {5, "COM5   A"}, {5, "COM5"}}, {"COM5", "COM5   A", "COM5   b"}},
        // Two entries with the same text both stay.
        {{{4, "COM4"}, {4, "COM4"}}, {"COM4", "COM4"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_THAT(SortedTexts(c.in), ElementsAreArray(c.out));
    }
}

// Texts equal but for case keep their input order both ways round, so the sort has to be stable on
// the case-insensitive key.
TEST(ComPortRules, SortKeepsTheOrderOfTextsThatDifferOnlyInCase)
{
    EXPECT_THAT(SortedTexts({{7, "COM7 x"}, {7, "COM7 X"}}), ElementsAreArray({"COM7 x", "COM7 X"}));
    EXPECT_THAT(SortedTexts({{7, "COM7 X"}, {7, "COM7 x"}}), ElementsAreArray({"COM7 X", "COM7 x"}));
}

// Only exact driver names match: options, one letter longer than option, is not a modem.
TEST(ComPortRules, ModemDrivers)
{
    for (const char* driver : {"option", "option1", "qcserial", "sierra"}) {
        EXPECT_TRUE(IsModemDriver(driver)) << driver;
    }
    for (const char* driver : {"ftdi_sio", "cdc_acm", "serial8250", "pl2303", "", "options"}) {
        EXPECT_FALSE(IsModemDriver(driver)) << driver;
    }
}

// The start-up probe: cable kinds first (any number), then plain ports within
// COM1 to COM10, each group in list order.
TEST(ComPortRules, ProbeOrder)
{
    // The probe cases need only number and kind, so every other field keeps its default.
    const auto port = [](std::int32_t number, CableKind kind) {
        ComPortEntry entry;
        entry.number = number;
        entry.cableKind = kind;
        return entry;
    };
    struct Case {
        std::vector<ComPortEntry> entries;
        std::vector<std::int32_t> order;
    };
    // Cable kinds keep their list order whatever their number (200 passes), while plain ports pass
    // only from 1 to 10, so 11, 34, 0 and -1 drop out.
    const Case cases[] = {
        {{}, {}},
        {{port(1, CableKind::None), port(2, CableKind::None)}, {1, 2}},
        {{port(2, CableKind::None), port(33, CableKind::Vmq42), port(65, CableKind::Vmq40)}, {33, 65, 2}},
        {{port(3, CableKind::Vmq40), port(10, CableKind::None), port(11, CableKind::None)}, {3, 10}},
        {{port(0, CableKind::None), port(-1, CableKind::None), port(34, CableKind::None)}, {}},
        {{port(200, CableKind::Vmq42)}, {200}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProbeOrder(c.entries), c.order);
    }
    // Without a list the classic probe is simply COM1 to COM10 in order.
    EXPECT_EQ(ClassicProbeOrder(), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

}  // namespace
}  // namespace ktrb
