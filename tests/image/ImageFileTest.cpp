/*
 * Tests the reading of S-record firmware text into a fixed-size memory image. Each case passes
 * plain text, or text enciphered by EncipherFileText, to ReadImageText or ReadImageFile along with
 * a ProgramState. The result is compared with an image built by erasing every byte to 0xFF and
 * overlaying the expected writes, and the last record's address and length are checked too. Error
 * cases check the exact one-line ImageError message and file name. Further tests follow the key
 * index that ProgramState carries across reads, feed very long lines and random junk, and check
 * the image sum, its printed line and the last block number.
 */
#include "image/ImageFile.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "SampleFirmware.h"
#include "image/Decipher.h"
#include "image/SflText.h"
#include "support/ScratchDir.h"

namespace ktrb {
namespace {

using Writes = std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>;

// Expected image: all bytes 0xFF, then each write's bytes copied upward from its address in list
// order, so a later write overwrites an earlier one where they overlap; the cases keep every write
// inside kImageSize.
MemoryImage ImageWith(const Writes& writes)
{
    MemoryImage image;
    image.fill(0xFF);
    for (const auto& [address, bytes] : writes) {
        for (std::size_t i = 0; i < bytes.size(); ++i) image[address + i] = bytes[i];
    }
    return image;
}

// Where an image differs from the expected one, for a readable failure.
std::string FirstDifference(const MemoryImage& actual, const MemoryImage& expected)
{
    // Walks every address and reports only the first mismatch, with both bytes printed in decimal,
    // so an empty result means the two images are identical.
    for (std::size_t a = 0; a < kImageSize; ++a) {
        if (actual[a] != expected[a]) {
            return "first difference at " + std::to_string(a) + ": " + std::to_string(actual[a]) + " instead of " +
                   std::to_string(expected[a]);
        }
    }
    return "";
}

// Enciphers the lines after the header, as an .SFL file holds them.
std::string EncipherFrom(const std::string& plain) { return EncipherFileText(plain, "test.mot"); }

// One read case: the input text, the writes expected on an erased image, and the last record's
// address and length. The length is signed because a record whose count is too small for its
// address gives a negative value, such as -3.
struct ReadCase {
    const char* name;
    std::string text;
    Writes writes;
    std::uint32_t lastAddress = 0;
    std::int32_t lastLength = 0;
};

// Names the case instead of dumping its bytes in test listings.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadImageTextTest : public ::testing::TestWithParam<ReadCase> {};

// The whole image is compared, so a stray write anywhere fails the case, not only a wrong byte at
// the expected addresses.
TEST_P(ReadImageTextTest, LaysTheRecordsIntoTheImage)
{
    const ReadCase& c = GetParam();
    ProgramState state;
    const ImageFile file = ReadImageText(c.text, "t.mot", state);
    EXPECT_EQ(FirstDifference(*file.image, ImageWith(c.writes)), "");
    EXPECT_EQ(file.lastRecordAddress, c.lastAddress);
    EXPECT_EQ(file.lastRecordLength, c.lastLength);
}

// The two data bytes that most cases store.
const std::vector<std::uint8_t> kAB{0xAA, 0xBB};

// LF and CRLF both end a line. A lone CR is dropped without ending the line, even between "S" and
// the type digit. Ctrl-Z (0x1A) ends the text wherever it appears, so the record after it is never
// stored. In the last case the header has already ended at "S0", and the Ctrl-Z then leaves the
// image fully erased without an error.
INSTANTIATE_TEST_SUITE_P(
    LineRules, ReadImageTextTest,
    ::testing::Values(ReadCase{"Lf", "S0\nS1050010AABB00\n", {{0x10, kAB}}, 0x10, 2},
                      ReadCase{"CrLf", "S0\r\nS1050010AABB00\r\n", {{0x10, kAB}}, 0x10, 2},
                      ReadCase{"LoneCrIsDroppedAndTheLineGoesOn", "S0\nS1050010AA\rBB00\n", {{0x10, kAB}}, 0x10, 2},
                      ReadCase{"LoneCrInsideTheRecordType", "S0\nS\r1050010AABB\n", {{0x10, kAB}}, 0x10, 2},
                      ReadCase{"CrCrLf", "S0\r\r\nS1050010AABB\r\r\n", {{0x10, kAB}}, 0x10, 2},
                      ReadCase{"LoneCrAtTheEnd", "S0\nS1050010AABB\r", {{0x10, kAB}}, 0x10, 2},
                      ReadCase{"LastLineWithoutLineEnd", "S0\nS1050010AABB", {{0x10, kAB}}, 0x10, 2},
                      ReadCase{"CtrlZEndsTheFile", "S0\nS1050010AABB\n\x1AS1050020CCDD\n", {{0x10, kAB}}, 0x10, 2},
                      ReadCase{"CtrlZInsideALine",
                               "S0\nS1050010AABB\x1A"
                               "CC\nS1050020CCDD\n",
                               {{0x10, kAB}},
                               0x10,
                               2},
                      ReadCase{"CtrlZInTheHeaderEndsBeforeAnyData", "S0\n\x1A\nS1050010AABB\n", {}, 0, 0}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The data length is the count minus the address bytes minus one checksum byte. S1 count 5 gives 5
// - 2 - 1 = 2 bytes. S1 count 0 gives -3, which is kept as the last length while nothing is
// written. S2 with count 4 and S3 with count 5 give 0. A data byte cut by the line end keeps the
// one digit left: "B" becomes 0x0B. The checksum and anything after the data are not read.
INSTANTIATE_TEST_SUITE_P(
    Records, ReadImageTextTest,
    ::testing::Values(
        ReadCase{"S1", "S0\nS1051234AABB00\n", {{0x1234, kAB}}, 0x1234, 2},
        ReadCase{"S2", "S0\nS20604BCDEAABB00\n", {{0x4BCDE, kAB}}, 0x4BCDE, 2},
        ReadCase{"S3", "S0\nS3070007FFFEAABB00\n", {{0x7FFFE, kAB}}, 0x7FFFE, 2},
        ReadCase{"LowerCaseHexDigits", "S0\nS20604bcdeaaBb00\n", {{0x4BCDE, kAB}}, 0x4BCDE, 2},
        ReadCase{"LowerCaseSIsNoRecord", "S0\ns1050010AABB00\n", {}, 0, 0},
        ReadCase{"RecordTypeMustStandAtColumnOne", "S0\n S1050010AABB00\n", {}, 0, 0},
        ReadCase{"ChecksumIsNotChecked", "S0\nS1050010AABB00\n", {{0x10, kAB}}, 0x10, 2},
        ReadCase{"AnythingAfterTheDataIsIgnored", "S0\nS1050010AABBZZ and more\n", {{0x10, kAB}}, 0x10, 2},
        ReadCase{"FieldRunningPastTheLineEndTakesWhatRemains", "S0\nS1050010AAB", {{0x10, {0xAA, 0x0B}}}, 0x10, 2},
        ReadCase{"CountThreeStoresNothing", "S0\nS1030010FF\n", {}, 0x10, 0},
        ReadCase{
            "CountZeroStoresNothingAndIsStillTheLastRecord", "S0\nS1050010AABB\nS1000020\n", {{0x10, kAB}}, 0x20, -3},
        ReadCase{"S2CountFourStoresNothing", "S0\nS204001000\n", {}, 0x1000, 0},
        ReadCase{"S3CountFiveStoresNothing", "S0\nS30500000010\n", {}, 0x10, 0},
        ReadCase{"LaterRecordWins", "S0\nS1060010AABBCC\nS1050011DDEE\n", {{0x10, {0xAA, 0xDD, 0xEE}}}, 0x11, 2},
        ReadCase{"OtherLinesCarryNoData", "S0\n\nS5030001\nplain text\nS9030000FC\n", {}, 0, 0},
        ReadCase{"LastByteOfTheImage", "S0\nS20507FFFFAA\n", {{0x7FFFF, {0xAA}}}, 0x7FFFF, 1}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Lines before the first line holding "S0" anywhere are header and store nothing, and that line
// stores nothing either. When a plain "S0" line ends the header, deciphering stays off, so a later
// "VS" line does not switch it on and the enciphered records yield no data.
INSTANTIATE_TEST_SUITE_P(
    HeaderPhase, ReadImageTextTest,
    ::testing::Values(
        ReadCase{"HeaderLinesBeforeS0CarryNoData", "S1050010AABB\nS0\nS1050020AABB\n", {{0x20, kAB}}, 0x20, 2},
        ReadCase{"S0AnywhereEndsTheHeader", "Firmware S0.1\nS1050010AABB\n", {{0x10, kAB}}, 0x10, 2},
        ReadCase{"TheS0LineCarriesNoData", "S1050010AABB S0\n", {}, 0, 0},
        ReadCase{
            "S0InAHeaderBeforeVsKeepsDecipheringOff", "Version S0\n" + EncipherFrom("S0\nS1050010AABB\n"), {}, 0, 0},
        ReadCase{"EncipheredFileWithHeaderLines", EncipherFrom("hdr\nS0\nS1050010AABB\n"), {{0x10, kAB}}, 0x10, 2}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// An S2 address sixteen bytes below the end leaves room for the two data bytes below 0x7FFFF.
TEST(ReadImageTextS2Test, SixDigitAddressAtTheTopOfTheImage)
{
    ProgramState state;
    const ImageFile file = ReadImageText("S0\nS20607FFF0AABB00\n", "t.mot", state);
    EXPECT_EQ(FirstDifference(*file.image, ImageWith({{0x7FFF0, kAB}})), "");
    EXPECT_EQ(file.lastRecordAddress, 0x7FFF0u);
}

// One failing input and the exact message it must produce.
struct ErrorCase {
    const char* name;
    std::string text;
    std::string expected;  // the whole message
};

// Names the case instead of dumping its bytes in test listings.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class ReadImageErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// The message begins with the file name and the 1-based line number, and FileName() returns the
// name separately.
TEST_P(ReadImageErrorTest, FailsNamingFileLineAndFault)
{
    const ErrorCase& c = GetParam();
    ProgramState state;
    try {
        ReadImageText(c.text, "QP318_V0001.SFL", state);
        FAIL() << "no error";
    } catch (const ImageError& e) {
        EXPECT_EQ(std::string(e.what()), c.expected);
        EXPECT_EQ(e.FileName(), "QP318_V0001.SFL");
    }
}

// Columns are 1-based. A field with no character left is "cut off". A field that is only partly
// present is parsed as far as the line goes, and a bad character makes it "not a hexadecimal
// number", with control bytes shown escaped as \x01. A sign is rejected. The S2 range check uses
// the address plus the data length. An S3 address with the top bit set is rejected with another
// message even when it carries no data.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadImageErrorTest,
    ::testing::Values(
        ErrorCase{"CountCutOff", "S0\nS1",
                  "QP318_V0001.SFL:2: count field (columns 3-4) is cut off: the line ends at column 2"},
        ErrorCase{"CountNotHex", "S0\nx\nS1G50010AABB\n",
                  "QP318_V0001.SFL:3: count field (columns 3-4) is not a hexadecimal number: \"G5\""},
        ErrorCase{"CountWithSign", "S0\nS1-5\n",
                  "QP318_V0001.SFL:2: count field (columns 3-4) is not a hexadecimal number: \"-5\""},
        ErrorCase{"AddressCutOff", "S0\nS105\n",
                  "QP318_V0001.SFL:2: address field (columns 5-8) is cut off: the line ends at column 4"},
        ErrorCase{"AddressCheckedEvenWithoutData", "S0\nS1030Z10\n",
                  "QP318_V0001.SFL:2: address field (columns 5-8) is not a hexadecimal number: \"0Z10\""},
        ErrorCase{"AddressRunsPastTheEndWithAControlByte", "S0\nS10500\x01",
                  "QP318_V0001.SFL:2: address field (columns 5-7) is not a hexadecimal number: \"00\\x01\""},
        ErrorCase{"DataByteNotHex", "S0\nS1050010AAG1\n",
                  "QP318_V0001.SFL:2: data byte 2 (columns 11-12) is not a hexadecimal number: \"G1\""},
        ErrorCase{"DataByteCutOff", "S0\nS1050010AA",
                  "QP318_V0001.SFL:2: data byte 2 (columns 11-12) is cut off: the line ends at column 10"},
        ErrorCase{"EmptyFile", "",
                  "QP318_V0001.SFL: the file ends after 0 header lines without an S0 record (no line holds \"S0\" "
                  "or begins \"VS\")"},
        ErrorCase{"HeaderOnly", "hello\r\nworld\r\n",
                  "QP318_V0001.SFL: the file ends after 2 header lines without an S0 record (no line holds \"S0\" "
                  "or begins \"VS\")"},
        ErrorCase{"RecordReachesBeyondTheImage", "S0\nS20607FFFFAABB00\n",
                  "QP318_V0001.SFL:2: record at address 0x07FFFF with 2 data bytes reaches beyond 0x7FFFF, the end "
                  "of the 512 KiB image"},
        ErrorCase{"S2AddressOutsideTheImage", "S0\nS205FFFFFFAA\n",
                  "QP318_V0001.SFL:2: record at address 0xFFFFFF with 1 data bytes reaches beyond 0x7FFFF, the end "
                  "of the 512 KiB image"},
        ErrorCase{"S3AddressWithTheTopBitSetEvenWithoutData", "S0\nS30580000000\n",
                  "QP318_V0001.SFL:2: address 0x80000000 lies outside the 512 KiB image (0x00000-0x7FFFF)"},
        ErrorCase{"S3FullRangeAddress", "S0\nS306FFFFFFFFAA\n",
                  "QP318_V0001.SFL:2: address 0xFFFFFFFF lies outside the 512 KiB image (0x00000-0x7FFFF)"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(ReadImageErrorTest, ErrorLineCountsTheRawLinesOfAnEncipheredFile)
{
    ProgramState state;
    const std::string text = EncipherFrom("head\nS0\nS1050010AABB\nS1050010AA\n");
    try {
        ReadImageText(text, "f.SFL", state);
        FAIL() << "no error";
    } catch (const ImageError& e) {
        EXPECT_EQ(e.Line(), 4);
    }
}

TEST(ReadImageFileTest, FileThatCannotBeOpened)
{
    test::ScratchDir dir;
    ProgramState state;
    const std::string missing = (dir.Path() / "QP318_V0009.SFL").string();
    try {
        ReadImageFile(missing, state);
        FAIL() << "no error";
    } catch (const ImageError& e) {
        EXPECT_EQ(std::string(e.what()), missing + ": cannot open the file: No such file or directory");
        EXPECT_EQ(e.Line(), 0);
    }
}

// A folder whose name matches must still end in ImageError, not another exception or a crash.
TEST(ReadImageFileTest, FolderThatMatchedThePattern)
{
    test::ScratchDir dir;
    std::filesystem::create_directory(dir.Path() / "QP318_V0002.SFL");
    ProgramState state;
    EXPECT_THROW(ReadImageFile((dir.Path() / "QP318_V0002.SFL").string(), state), ImageError);
}

// The two forms of the same firmware, read from files.
class BothFormsTest : public ::testing::Test {
protected:
    test::ScratchDir dir_;
};

// Covers full and partial sample images with S2 and S3 records. One state serves both reads: the
// plain read must leave KeyIndex at 0, so the enciphered read starts deciphering at key position
// 0. The final check rules out an all-erased image, whose sum is 0x80000 bytes × 0xFF =
// 0x07F80000, so the sample really stored data.
TEST_F(BothFormsTest, PlainAndEncipheredGiveTheSameImageAndSum)
{
    for (bool full : {false, true}) {
        for (int type : {2, 3}) {
            SampleOptions options;
            options.fullImage = full;
            options.recordType = type;
            const std::string plain = MakePlainSample(options);
            const std::string enciphered = EncipherFileText(plain, "x.mot");
            ASSERT_NE(plain, enciphered);
            const std::string mot = dir_.Write("x.mot", plain);
            const std::string sfl = dir_.Write("x.SFL", enciphered);

            ProgramState state;
            const ImageFile fromPlain = ReadImageFile(mot, state);
            EXPECT_EQ(state.KeyIndex, 0) << "a plain file deciphers nothing";
            const ImageFile fromEnciphered = ReadImageFile(sfl, state);
            EXPECT_EQ(FirstDifference(*fromEnciphered.image, *fromPlain.image), "") << full << type;
            EXPECT_EQ(SumImage(*fromEnciphered.image), SumImage(*fromPlain.image));
            EXPECT_EQ(fromEnciphered.lastRecordAddress, fromPlain.lastRecordAddress);
            EXPECT_EQ(fromEnciphered.lastRecordLength, 32);
            EXPECT_NE(SumImage(*fromPlain.image), 0x07F80000u);
        }
    }
}

// The count is 8 characters of the 10-character S0 line (columns 3 to 10), 14 of the record and 10
// of the S9 line, 32 in all; the "Header" line is not deciphered. The key index wraps, hence the
// modulo.
TEST_F(BothFormsTest, ReadAdvancesKeyIndexByTheDecipheredCharacters)
{
    const std::string plain = "Header\r\nS0030000FC\r\nS1050010AABB00\r\nS9030000FC\r\n";
    // Deciphered: the S0 line from column 3 on, then every later line whole.
    const std::size_t characters = (10 - 2) + 14 + 10;
    ProgramState state;
    ReadImageText(EncipherFrom(plain), "x.SFL", state);
    EXPECT_EQ(state.KeyIndex, static_cast<std::int32_t>(characters % kDecipherKeyLength));
}

TEST_F(BothFormsTest, DataPhaseLineBeginningVsIsAnS0LineWithoutData)
{
    // "VS" in the middle of the records uses no key positions: what follows is
    // deciphered from the key position that the "VS" line's rest left.
    std::string text = EncipherFrom("S0\nS1050010AABB\n");
    // k is the key position shared by the calls below; each enciphered character advances it by
    // one.
    std::int32_t k = 0;
    std::string scratch;
    EncipherLineInto("S0", k, true, scratch);             // the S0 line: no key bytes
    EncipherLineInto("S1050010AABB", k, false, scratch);  // 12 key bytes
    EncipherLineInto("S0123", k, true, scratch);          // "VS" + 3 key bytes
    text += scratch + "\n";
    EncipherLineInto("S1050020CCDD", k, false, scratch);
    text += scratch + "\n";
    ProgramState state;
    // The reader must consume key positions exactly as the hand-built lines did, ending at the
    // same k: 12 + 3 = 15 before the last record, plus that record's 12.
    const ImageFile file = ReadImageText(text, "x.SFL", state);
    EXPECT_EQ(FirstDifference(*file.image, ImageWith({{0x10, kAB}, {0x20, {0xCC, 0xDD}}})), "");
    EXPECT_EQ(state.KeyIndex, k);
}

// Each junk run is 5 MiB (5 << 20 bytes), far larger than any single read block, and appears as a
// header line, a record tail and a data-phase text line.
TEST(LongLineTest, LinesOfSeveralMebibytes)
{
    const std::string junk(5u << 20, 'x');
    ProgramState state;
    // A header line, a record with a long tail, a long text line in the data phase.
    const std::string plain = junk + "\nS0\nS1050010AABB" + junk + "\n" + junk + "\nS1050020CCDD\n";
    const ImageFile file = ReadImageText(plain, "long.mot", state);
    EXPECT_EQ(FirstDifference(*file.image, ImageWith({{0x10, kAB}, {0x20, {0xCC, 0xDD}}})), "");

    const ImageFile enciphered = ReadImageText(EncipherFrom(plain), "long.SFL", state);
    EXPECT_EQ(FirstDifference(*enciphered.image, *file.image), "");

    // The same from files, read block by block.
    test::ScratchDir dir;
    const ImageFile fromFile = ReadImageFile(dir.Write("long.mot", plain), state);
    EXPECT_EQ(FirstDifference(*fromFile.image, *file.image), "");
    // The enciphered read above left the key index advanced, but this enciphered text starts at
    // key position 0.
    state.KeyIndex = 0;  // a new pass
    const ImageFile fromSfl = ReadImageFile(dir.Write("long.SFL", EncipherFrom(plain)), state);
    EXPECT_EQ(FirstDifference(*fromSfl.image, *file.image), "");
}

// The fixed seed 583 makes the 40 rounds repeatable. Odd rounds prefix "S0" to reach the data
// phase. Rounds 3, 7, 11 and so on also prefix "VS", so the first line both begins "VS" and holds
// "S0" and the junk is deciphered. Each round must give either a full-size image or a one-line
// error naming the file, with the key index kept in range.
TEST(BinaryJunkTest, ClearErrorOrAnImageNeverACrash)
{
    std::mt19937 random(583);
    for (int round = 0; round < 40; ++round) {
        std::string junk(64 * 1024, '\0');
        for (auto& c : junk) c = static_cast<char>(random());
        if (round % 2 == 1) junk = "S0\n" + junk;  // get past the header
        if (round % 4 == 3) junk = "VS" + junk;    // and decipher the junk
        ProgramState state;
        try {
            const ImageFile file = ReadImageText(junk, "junk.bin", state);
            EXPECT_EQ(file.image->size(), kImageSize);
        } catch (const ImageError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("junk.bin", 0), 0u) << e.what();
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << "one line";
        }
        EXPECT_GE(state.KeyIndex, 0);
        EXPECT_LT(state.KeyIndex, kDecipherKeyLength);
    }
}

// An image with no data bytes sums to 0x80000 × 0xFF = 0x07F80000, and the sum line pads this to
// eight hex digits.
TEST(SumTest, SumOfAnAllErasedImageAndTheSumLine)
{
    ProgramState state;
    const ImageFile file = ReadImageText("Header\nS0030000FC\nS9030000FC\n", "t.mot", state);
    EXPECT_EQ(SumImage(*file.image), 0x07F80000u);
    EXPECT_EQ(SumLine(SumImage(*file.image)), "     [CHECK SUM]    07F80000");
}

TEST(SumTest, SumLineHasEightUpperCaseDigits)
{
    EXPECT_EQ(SumLine(0), "     [CHECK SUM]    00000000");
    EXPECT_EQ(SumLine(0xABCDEF), "     [CHECK SUM]    00ABCDEF");
}

// The record writes 0x00 and 0x80 over two erased 0xFF bytes, so the sum drops by 0xFF twice and
// gains 0x80. A signed byte would have subtracted 128 instead of adding it.
TEST(SumTest, SumCountsEveryByteAsUnsigned)
{
    ProgramState state;
    const ImageFile file = ReadImageText("S0\nS1050000008000\n", "t.mot", state);
    EXPECT_EQ(SumImage(*file.image), 0x07F80000u - 0xFF - 0xFF + 0x00 + 0x80);
}

// ComputeImageSum opens state.SelectedFile by its bare name, so the scratch folder is made the
// working directory first. The expected sum is the same as in the unsigned-sum test.
TEST(ComputeImageSumTest, ReadsTheSelectedFileInTheWorkingDirectory)
{
    test::ScratchDir dir;
    dir.Write("QP318_V0001.SFL", EncipherFrom("Head\nS0\nS1050000008000\n"));
    test::WorkingDirectory cd(dir.Path());
    ProgramState state;
    state.SelectedFile = "QP318_V0001.SFL";
    EXPECT_EQ(ComputeImageSum(state), SumLine(0x07F80000u - 0xFF - 0xFF + 0x80));
}

// A last record's address and length, and the block number expected from them.
struct BlockCase {
    std::uint32_t address;
    std::int32_t length;
    std::int32_t block;
};

// The expected values fit (address + length - 1) / 128, truncated toward zero. For 0x60 + 33 - 1 =
// 128 this gives block 1. For 0 - 3 - 1 = -4 it gives 0, not -1. For 0x7FFE0 + 32 - 1 = 0x7FFFF it
// gives 4095, the last of the image's blocks.
TEST(LastBlockNumberTest, TruncatesTowardZero)
{
    for (const BlockCase c : {BlockCase{0, 0, 0}, BlockCase{0, -3, 0}, BlockCase{0, 32, 0}, BlockCase{0x60, 32, 0},
                              BlockCase{0x60, 33, 1}, BlockCase{0x7FFE0, 32, 4095}, BlockCase{0x100, 0, 1}}) {
        ImageFile file;
        file.lastRecordAddress = c.address;
        file.lastRecordLength = c.length;
        EXPECT_EQ(file.LastBlockNumber(), c.block) << c.address << " " << c.length;
    }
}

}  // namespace
}  // namespace ktrb
