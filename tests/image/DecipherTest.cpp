/*
 * Tests that DecipherLine undoes EncipherLineInto byte for byte, subtracting key bytes modulo 256
 * and carrying ProgramState.KeyIndex from line to line. A leading VS stands for S0 and uses no key
 * positions. No record character may encipher to a byte that would end or split a line.
 */
#include "image/Decipher.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace ktrb {
namespace {

std::string Enciphered(const std::string& plain, std::int32_t keyIndex)
{
    std::string out;
    EncipherLineInto(plain, keyIndex, false, out);
    return out;
}

TEST(DecipherKeyTest, NoRecordCharacterEnciphersToAByteTheLineRulesCannotCarry)
{
    for (int position = 0; position < kDecipherKeyLength; ++position) {
        for (char c : std::string("0123456789ABCDEFabcdefS")) {
            // Enciphering adds the key byte modulo 256, and the cast keeps that wrap, so line
            // feed, carriage return and Ctrl-Z (0x1A) are compared as bytes.
            const auto enciphered = static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) + DecipherKey[position]);
            EXPECT_NE(enciphered, 0x0A) << c << " at key position " << position;
            EXPECT_NE(enciphered, 0x0D) << c << " at key position " << position;
            EXPECT_NE(enciphered, 0x1A) << c << " at key position " << position;
        }
        // An enciphered record could otherwise begin "VS" and pass for an S0 line.
        EXPECT_NE(static_cast<std::uint8_t>('S' + DecipherKey[position]), 'V') << position;
    }
}

struct KeyIndexCase {
    const char* name;
    std::string line;
    std::int32_t startIndex;
    std::string expected;  // deciphered
    std::int32_t endIndex;
};

// Names the case instead of dumping its bytes in test listings.
void PrintTo(const KeyIndexCase& c, std::ostream* os) { *os << c.name; }

class DecipherLineTest : public ::testing::TestWithParam<KeyIndexCase> {};

TEST_P(DecipherLineTest, DeciphersAndAdvancesKeyIndex)
{
    const KeyIndexCase& c = GetParam();
    ProgramState state;
    state.KeyIndex = c.startIndex;
    EXPECT_EQ(DecipherLine(c.line, state), c.expected);
    EXPECT_EQ(state.KeyIndex, c.endIndex);
}

// One character per key position, as the full-round cases assume: starting at 0 they end back at
// 0.
const std::string k43(43, 'A');

// From 41 the three characters of the wrap case use positions 41, 42 and 0, leaving 1; VsAlone
// keeps index 5 because VS takes no key positions.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecipherLineTest,
    ::testing::Values(
        KeyIndexCase{"Empty", "", 7, "", 7}, KeyIndexCase{"VsAlone", "VS", 5, "S0", 5},
        KeyIndexCase{"FullKeyRound", Enciphered(k43, 0), 0, k43, 0},
        KeyIndexCase{"FullKeyRoundAfterVs", "VS" + Enciphered(k43, 0), 0, "S0" + k43, 0},
        KeyIndexCase{"WrapsAtTheLastPosition", Enciphered("ABC", 41), 41, "ABC", 1},
        KeyIndexCase{"VsOnlyAtColumnOne", Enciphered("xVS", 0), 0, "xVS", 3},
        KeyIndexCase{"LowerCaseVsIsEnciphered", "vs", 0,
                     std::string{static_cast<char>('v' - DecipherKey[0]), static_cast<char>('s' - DecipherKey[1])}, 2}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(DecipherLineWrapTest, SubtractionWrapsModulo256)
{
    ProgramState state;
    ASSERT_GT(DecipherKey[0], 0);
    // Character code 0 is smaller than any non-zero key byte: 256 minus the key.
    const std::string out = DecipherLine(std::string(1, '\0'), state);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(static_cast<std::uint8_t>(out[0]), 256 - DecipherKey[0]);
}

TEST(DecipherLineWrapTest, EveryByteValueSurvivesTheRoundTrip)
{
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    for (std::int32_t start = 0; start < kDecipherKeyLength; ++start) {
        ProgramState state;
        state.KeyIndex = start;
        std::string enciphered = Enciphered(all, start);
        // From some start positions the first two enciphered bytes happen to be VS, so those
        // starts are skipped.
        if (enciphered.substr(0, 2) == "VS") continue;  // would be taken as an S0 line
        EXPECT_EQ(DecipherLine(enciphered, state), all) << "from key position " << start;
        EXPECT_EQ(state.KeyIndex, (start + 256) % kDecipherKeyLength);
    }
}

TEST(DecipherLineWrapTest, TwoPassesFromZeroGiveTheSameLines)
{
    // One state spans the lines: 1234 uses positions 0 to 3, S2240000 positions 4 to 11, the empty
    // line none, so S9 starts at 12.
    const std::string lines[] = {"VS" + Enciphered("1234", 0), Enciphered("S2240000", 4), "", Enciphered("S9", 12)};
    auto pass = [&] {
        ProgramState state;  // KeyIndex 0
        std::string all;
        for (const auto& line : lines) all += DecipherLine(line, state) + "|";
        return all;
    };
    EXPECT_EQ(pass(), "S01234|S2240000||S9|");
    // Each pass builds its own ProgramState, so nothing carries from one pass to the next.
    EXPECT_EQ(pass(), pass());
}

TEST(DecipherLineWrapTest, OutOfRangeKeyIndexNeverReadsOutsideTheKey)
{
    ProgramState state;
    // 48 acts as 48 mod 43 = 5: AB uses positions 5 and 6, leaving 7.
    state.KeyIndex = 43 + 5;
    const std::string out = DecipherLine(Enciphered("AB", 5), state);
    EXPECT_EQ(out, "AB");
    EXPECT_EQ(state.KeyIndex, 7);
}

}  // namespace
}  // namespace ktrb
