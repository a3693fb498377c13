// The file check: each fault that the reader lets pass, found on its line,
// in the plain and in the enciphered form; a clean file has none.
#include "image/FileCheck.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "SampleFirmware.h"
#include "image/ImageFile.h"
#include "image/SflText.h"
#include "support/ScratchDir.h"

namespace ktrb {
namespace {

using Kind = FileFinding::Kind;

// An S-record line with its checksum: type, address of addressBytes bytes, data.
std::string Record(int type, std::uint32_t address, int addressBytes, const std::vector<std::uint8_t>& data)
{
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(addressBytes + data.size() + 1)};
    for (int i = addressBytes - 1; i >= 0; --i) bytes.push_back(static_cast<std::uint8_t>(address >> (8 * i)));
    bytes.insert(bytes.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (const std::uint8_t b : bytes) sum += b;
    bytes.push_back(static_cast<std::uint8_t>(~sum));
    std::string line = "S" + std::to_string(type);
    for (const std::uint8_t b : bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(b));
        line += hex;
    }
    return line + "\r\n";
}

const std::string kHeader = "QP318_V0009 firmware\r\n" + Record(0, 0, 2, {'H', 'D', 'R'});
const std::string kData1 = Record(1, 0x0100, 2, {0x11, 0x22, 0x33, 0x44});
const std::string kData2 = Record(1, 0x0200, 2, {0x55, 0x66});
const std::string kCount2 = Record(5, 2, 2, {});
const std::string kEnd = Record(9, 0, 2, {});

struct CheckCase {
    const char* name;
    std::string text;
    Kind kind;
    long line;  // of the finding; 0 for the file's own
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

std::string WithWrongChecksum(std::string line)
{
    line[line.size() - 3] = line[line.size() - 3] == '0' ? '1' : '0';  // the checksum's last digit, before CR LF
    return line;
}

const CheckCase kCases[] = {
    {"Checksum", kHeader + kData1 + WithWrongChecksum(kData2) + kCount2 + kEnd, Kind::Checksum, 4},
    {"RecordCount", kHeader + kData1 + Record(5, 3, 2, {}) + kEnd, Kind::RecordCount, 4},
    {"S6RecordCount", kHeader + kData1 + kData2 + Record(6, 1, 3, {}) + kEnd, Kind::RecordCount, 5},
    {"NoEndRecord", kHeader + kData1 + kData2 + kCount2, Kind::NoEndRecord, 0},
    {"SecondEndRecord", kHeader + kData1 + kData2 + kCount2 + kEnd + Record(8, 0, 3, {}), Kind::SecondEndRecord, 7},
    {"OutsideImage", kHeader + Record(2, 0x7FFF0, 3, std::vector<std::uint8_t>(32, 0xA5)) + kEnd, Kind::OutsideImage,
     3},
    {"WrittenTwiceWithOtherData", kHeader + kData1 + Record(1, 0x0102, 2, {0x33, 0x99}) + kEnd, Kind::WrittenTwice, 4},
    {"NoHexNumber", kHeader + "S1070100112G334455\r\n" + kEnd, Kind::BadRecord, 3},
    {"CutOff", kHeader + "S10701001122\r\n" + kEnd, Kind::BadRecord, 3},
};

class FindsOneFault : public testing::TestWithParam<CheckCase> {};

// Each fixture holds one fault; the check finds that one, on its line, in
// both forms of the file.
TEST_P(FindsOneFault, InBothForms)
{
    const CheckCase& c = GetParam();
    for (const bool enciphered : {false, true}) {
        SCOPED_TRACE(enciphered ? "enciphered" : "plain");
        const std::string text = enciphered ? EncipherFileText(c.text, "fw.mot") : c.text;
        const std::vector<FileFinding> findings = CheckImageText(text, "fw.mot");
        ASSERT_EQ(findings.size(), 1u) << (findings.empty() ? "" : findings[0].text);
        EXPECT_EQ(findings[0].kind, c.kind) << findings[0].text;
        EXPECT_EQ(findings[0].line, c.line) << findings[0].text;
        EXPECT_FALSE(findings[0].text.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FindsOneFault, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CheckCase>& p) { return std::string(p.param.name); });

// A wrong checksum is told with the one the record holds and the one its
// bytes give; the reader still takes the record as it stands.
TEST(FileCheck, AChecksumFindingTellsFoundAndExpected)
{
    const std::string good = Record(1, 0x0100, 2, {0x11});  // S1040100 11 E9
    const std::string text = kHeader + "S104010011EA\r\n" + kEnd;
    ASSERT_EQ(good, "S104010011E9\r\n");
    const std::vector<FileFinding> findings = CheckImageText(text, "fw.mot");
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].found, 0xEA);
    EXPECT_EQ(findings[0].expected, 0xE9);
    EXPECT_EQ(findings[0].text, "checksum 0xEA, but the record's bytes give 0xE9");
    ProgramState state;
    EXPECT_EQ((*ReadImageText(text, "fw.mot", state).image)[0x100], 0x11);
}

// Clean files: the sample generator's, the same data written twice, header
// lines that look like records.
TEST(FileCheck, CleanFilesHaveNoFindings)
{
    SampleOptions full;
    full.fullImage = true;
    SampleOptions s3;
    s3.recordType = 3;
    for (const std::string& text :
         {MakePlainSample({}), MakePlainSample(full), MakePlainSample(s3),
          kHeader + kData1 + kData1 + Record(5, 2, 2, {}) + kEnd, "S1 is a word here\r\n" + kHeader + kData1 + kEnd}) {
        const std::vector<FileFinding> findings = CheckImageText(text, "fw.mot");
        EXPECT_TRUE(findings.empty()) << findings.front().line << ": " << findings.front().text;
    }
}

// A file that cannot be read, or is no firmware file, is no finding but an
// error that names it.
TEST(FileCheck, AFileThatCannotBeReadThrows)
{
    test::ScratchDir dir;
    EXPECT_THROW(CheckImageFile((dir.Path() / "missing.mot").string()), ImageError);
    const std::string text = dir.Write("text.mot", "just text\r\nno records\r\n");
    EXPECT_THROW(CheckImageFile(text), ImageError);
    const std::string good = dir.Write("good.mot", kHeader + kData1 + kEnd);
    EXPECT_TRUE(CheckImageFile(good).empty());
}

}  // namespace
}  // namespace ktrb
