// The programming block layout, the sum texts and the last block number.
#include <gtest/gtest.h>

#include <numeric>

#include "image/ImageFile.h"
#include "radio/Exchanges.h"
#include "radio/ProgramImage.h"

namespace ktrb {
namespace {

// Adds in an unsigned int and keeps the low eight bits, so the result is the sum modulo 256; zero
// means the bytes total a multiple of 256.
std::uint8_t ByteSum(const std::uint8_t* data, std::size_t count)
{
    return static_cast<std::uint8_t>(std::accumulate(data, data + count, 0u));
}

TEST(ProgramBlock, CarriesCommandBigEndianAddressDataAndZeroSum)
{
    auto image = std::make_unique<MemoryImage>();
    // A pattern that shifts every 256 bytes, so a block read from the wrong address would not
    // match.
    for (std::size_t i = 0; i < image->size(); ++i) (*image)[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    // Blocks 0 and 4095 are the first and last; 4095 * 128 = 0x7FF80 puts the last byte at
    // 0x7FFFF.
    for (std::int32_t block : {0, 1, 37, 2048, 4095}) {
        const ProgramBlock bytes = BuildProgramBlock(*image, block);
        const std::uint32_t address = static_cast<std::uint32_t>(block) * 128;
        SCOPED_TRACE(block);
        EXPECT_EQ(bytes[0], 0x50);
        EXPECT_EQ(bytes[1], address >> 24);
        EXPECT_EQ(bytes[2], (address >> 16) & 0xFF);
        EXPECT_EQ(bytes[3], (address >> 8) & 0xFF);
        EXPECT_EQ(bytes[4], address & 0xFF);
        // Bytes 5 to 132 are the 128 image bytes at the address; the sum checked below covers
        // every byte, the last included.
        EXPECT_TRUE(std::equal(bytes.begin() + 5, bytes.begin() + 133, image->begin() + address));
        EXPECT_EQ(ByteSum(bytes.data(), bytes.size()), 0);
    }
    const ProgramBlock block37 = BuildProgramBlock(*image, 37);
    // 37 * 128 = 4736 = 0x1280, hence 00 00 12 80 after the 0x50.
    EXPECT_EQ((std::vector<std::uint8_t>(block37.begin(), block37.begin() + 5)),
              (std::vector<std::uint8_t>{0x50, 0x00, 0x00, 0x12, 0x80}));
}

TEST(ProgramBlock, ErasedBlockAtZeroHasSumByte30AndEndBlockB4)
{
    auto image = std::make_unique<MemoryImage>();
    image->fill(0xFF);
    // 0x50 plus 128 * 0xFF is 0x7FD0; its low byte 0xD0 needs 0x30 to reach 0x100.
    EXPECT_EQ(BuildProgramBlock(*image, 0).back(), 0x30);
    EXPECT_EQ(kEndBlock.back(), 0xB4);
    EXPECT_EQ(ByteSum(kEndBlock.data(), kEndBlock.size()), 0);
}

TEST(SumTexts, AreUpperCaseWithLeadingZeros)
{
    // Four bytes, the first highest, each as two upper-case hex digits.
    EXPECT_EQ(FormatChipSum(0x00, 0x1F, 0xE0, 0x41), "\r\n        001FE041 (CPU)");
    EXPECT_EQ(FormatChipSum(0xAB, 0x0C, 0xDE, 0x0F), "\r\n        AB0CDE0F (CPU)");
    EXPECT_EQ(FormatPcSum(0x07F80000), "CHECKSUM\r\n        07F80000 (PC)");
    EXPECT_EQ(FormatPcSum(0xABC), "CHECKSUM\r\n        00000ABC (PC)");
}

struct LastBlockCase {
    const char* name;
    const char* records;
    std::int32_t lastBlock;
};

void PrintTo(const LastBlockCase& c, std::ostream* os) { *os << c.name; }

class LastBlockNumber : public testing::TestWithParam<LastBlockCase> {};

// Every case reads behind the same header line and S0 record.
TEST_P(LastBlockNumber, FollowsTheLastDataRecord)
{
    ProgramState state;
    const std::string text = std::string("header\nS00600004844521B\n") + GetParam().records;
    const ImageFile file = ReadImageText(text, "test.mot", state);
    EXPECT_EQ(CheckedLastBlockNumber(file, "test.mot"), GetParam().lastBlock);
}

// S1 at 0x0100 with 16 bytes ends at 0x010F, 271 / 128 = block 2; S3 at 0x7FFFC with 4 bytes ends
// at 0x7FFFF, block 4095; the later record decides even when it is lower.
INSTANTIATE_TEST_SUITE_P(
    Cases, LastBlockNumber,
    testing::Values(LastBlockCase{"S1SixteenBytesAt0100", "S1130100000102030405060708090A0B0C0D0E0F00\n", 2},
                    LastBlockCase{"TrailingS5S9AndEmptyLine",
                                  "S1130100000102030405060708090A0B0C0D0E0F00\nS5030001FB\nS9030000FC\n\n", 2},
                    LastBlockCase{"EndsAt7FFFF", "S3090007FFFC0102030400\n", 4095},
                    LastBlockCase{"NoDataRecords", "S9030000FC\n", 0},
                    LastBlockCase{"LaterRecordLowerDecides",
                                  "S3090007FFFC0102030400\nS1130100000102030405060708090A0B0C0D0E0F00\n", 2},
                    LastBlockCase{"EmptyRecordAtZero", "S1030000FC\n", 0}),
    [](const testing::TestParamInfo<LastBlockCase>& p) { return std::string(p.param.name); });

TEST(LastBlockNumberGuard, RefusesAnEmptyRecordBeyondTheImage)
{
    // Records without data bytes store nothing, so the reader lets their
    // address pass; the transfer must not take a block from beyond the image.
    ProgramState state;
    // Count 04 is three address bytes and the checksum, no data, at 0x7FFFFF, far beyond 0x7FFFF.
    const ImageFile file = ReadImageText("S00600004844521B\nS2047FFFFF7E\n", "far.mot", state);
    EXPECT_THROW(CheckedLastBlockNumber(file, "far.mot"), ImageError);
}

}  // namespace
}  // namespace ktrb
