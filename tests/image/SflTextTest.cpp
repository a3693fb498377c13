/*
 * Tests the conversion between plain firmware text and its enciphered .SFL form. EncipherFileText
 * keeps the header lines, turns the S0 line into one beginning "VS" and hides the record lines
 * while keeping each line's length. DecipherFileText must give the plain text back byte for byte
 * and pass a plain file through unchanged. Input the enciphered form could not carry is refused
 * with an ImageError that names the file and, where there is one, the line.
 */
#include "image/SflText.h"

#include <gtest/gtest.h>
#include <ostream>

#include "SampleFirmware.h"
#include "image/Decipher.h"
#include "image/ImageFile.h"

namespace ktrb {
namespace {

// The samples cover a missing final line end, mixed endings, an empty line and a Ctrl-Z tail,
// which must all survive the round trip unchanged.
TEST(SflTextTest, DecodeOfEncodeGivesTheFileBack)
{
    const std::string samples[] = {
        MakePlainSample({}),
        "Header\nS0030000FC\nS1050010AABB00\nS9030000FC",  // LF, last line without end
        "S0030000FC\r\n\r\nS1050010AABB00\n\x1A"
        "trailing bytes \n\r",  // mixed ends, a Ctrl-Z tail
    };
    for (const std::string& plain : samples) {
        const std::string enciphered = EncipherFileText(plain, "x.mot");
        EXPECT_EQ(DecipherFileText(enciphered), plain);
    }
}

TEST(SflTextTest, EncipheredFormBeginsVsAfterTheHeaderAndHidesTheRecords)
{
    // The lengths add up as 6 for "Head\r\n", 12 for "VS" plus the S0 line's 8 enciphered
    // characters and CRLF, and 16 for the record line.
    const std::string enciphered = EncipherFileText("Head\r\nS0030000FC\r\nS1050010AABB00\r\n", "x.mot");
    EXPECT_EQ(enciphered.substr(0, 8), "Head\r\nVS");
    EXPECT_EQ(enciphered.find("S1"), std::string::npos);
    EXPECT_EQ(enciphered.size(), 6u + 12u + 16u);
}

TEST(SflTextTest, DecodePassesAPlainFileThrough)
{
    const std::string plain = MakePlainSample({});
    EXPECT_EQ(DecipherFileText(plain), plain);
}

// Unlike the round trip, lone CRs are not restored, the one at the very end included; that CR is
// not inside a Ctrl-Z tail.
TEST(SflTextTest, DecodeDropsLoneCrsAsTheReaderDoes) { EXPECT_EQ(DecipherFileText("a\rb\r\nS0\r"), "ab\r\nS0"); }

// One input that enciphering must refuse, and the exact message.
struct RefusalCase {
    const char* name;
    std::string text;
    std::string expected;
};

// Names the case instead of dumping its bytes in test listings.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class EncipherRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(EncipherRefusalTest, RefusesNamingTheLine)
{
    try {
        EncipherFileText(GetParam().text, "in.mot");
        FAIL() << "no error";
    } catch (const ImageError& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().expected);
    }
}

// A plain line whose enciphered byte at key position 0 would be LF.
std::string LineThatEnciphersToLf() { return std::string(1, static_cast<char>(0x0A - DecipherKey[0])); }

// The last two inputs are built from the key so that enciphering, which adds DecipherKey to each
// byte, yields LF in column 1, or "VS" at the start of a data line.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncipherRefusalTest,
    ::testing::Values(
        RefusalCase{"AlreadyEnciphered", "Head\nVS\x12\x34\n",
                    "in.mot:2: the line begins \"VS\": the file is enciphered already"},
        RefusalCase{"S0InsideAHeaderLine", "Version S0.1\nS0030000FC\n",
                    "in.mot:1: the header line holds \"S0\"; the enciphered form would end its header here without "
                    "deciphering"},
        RefusalCase{"NoS0Record", "just text\n",
                    "in.mot: no S0 record: there is nothing to encipher (no line begins \"S0\")"},
        RefusalCase{"EncipheredByteWouldBeALineEnd", "S0\n" + LineThatEnciphersToLf() + "\n",
                    "in.mot:2: cannot be enciphered: column 1 would become the byte 0x0A, which a firmware line "
                    "cannot carry"},
        RefusalCase{"EncipheredLineWouldBeginVs",
                    "S0\n" +
                        std::string{static_cast<char>('V' - DecipherKey[0]), static_cast<char>('S' - DecipherKey[1])} +
                        "\n",
                    "in.mot:2: cannot be enciphered: the enciphered line would begin \"VS\" and be read as an S0 "
                    "line"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace ktrb
