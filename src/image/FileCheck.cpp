/*
 * Checks a firmware file's S-records for faults that the image reader passes over, and returns
 * them as findings. CheckLines finds the first line holding "S0", deciphering from a "VS" line on,
 * then hands that line and each later one to a Checker. The Checker parses each record and checks
 * its checksum, then acts by type. Data records fill its own image and a table of which line last
 * wrote each address. S5/S6 counts are compared with the data records seen so far, and end records
 * are tracked so that Finish can add a missing one last.
 */
#include "image/FileCheck.h"

#include <array>
#include <cstdio>
#include <memory>
#include <optional>

#include "image/Decipher.h"
#include "image/ImageFile.h"
#include "image/TextLines.h"

namespace ktrb {

namespace {

constexpr std::uint32_t kCountMask = 0xFF;  // the count and the checksum are one byte each

// The address bytes of each record type S0 to S9; 0 for S4, which is no type.
constexpr std::array<int, 10> kAddressBytes{2, 2, 3, 4, 0, 2, 3, 4, 3, 2};

// Returns -1 for a character that is no hex digit, so byteAt can test either half with one
// negative check.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Pads to the given number of digits after a 0x prefix, e.g. Hex(0x1F, 5) gives "0x0001F"; 24
// characters hold any 64-bit value with its prefix.
std::string Hex(std::uint64_t value, int digits)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

// One S-record's bytes: count, address, data and checksum.
struct Record {
    int type = 0;
    std::vector<std::uint8_t> bytes;  // from the count on, the checksum last
    std::uint32_t address = 0;
    std::size_t dataBegin = 0;  // index in bytes of the first data byte
    std::size_t dataEnd = 0;    // index in bytes of the checksum
};

// The findings of one file, record by record.
class Checker {
public:
    void Line(std::string_view line, long number)
    {
        // Lines without "S" and a digit, such as header text, are passed over without a finding.
        if (line.size() < 2 || line[0] != 'S' || line[1] < '0' || line[1] > '9') return;  // no record
        // A record that fails to parse has already been reported by Parse and is checked no
        // further.
        std::optional<Record> record = Parse(line, number);
        if (!record) return;
        switch (record->type) {
            case 1:
            case 2:
            case 3: Data(*record, number); break;
            case 5:
            case 6: Count(*record, number); break;
            case 7:
            case 8:
            case 9: End(number); break;
            default: break;  // S0: its checksum is all there is to check
        }
    }

    std::vector<FileFinding> Finish()
    {
        if (firstEnd_ == 0) Add(FileFinding::Kind::NoEndRecord, 0, "no end record (S7, S8 or S9)");
        return std::move(findings_);
    }

private:
    void Add(FileFinding::Kind kind, long line, std::string text, int found = -1, int expected = -1)
    {
        findings_.push_back(FileFinding{kind, line, std::move(text), found, expected});
    }

    std::optional<Record> Parse(std::string_view line, long number)
    {
        Record record;
        record.type = line[1] - '0';
        // The type is 0 to 9 because Line checked the digit, so the index stays inside the table.
        const int addressBytes = kAddressBytes[static_cast<std::size_t>(record.type)];
        if (addressBytes == 0) {
            Add(FileFinding::Kind::BadRecord, number, "S4 is no record type");
            return std::nullopt;
        }
        // Byte 0 is the count, in the two characters after "Sn"; -2 means the line ends first, -1
        // that a character is no hex digit. For "S1130000…", index 0 reads "13".
        const auto byteAt = [&line](std::size_t index) -> int {
            const std::size_t column = 2 + 2 * index;
            if (column + 2 > line.size()) return -2;
            const int high = HexDigit(line[column]);
            const int low = HexDigit(line[column + 1]);
            return high < 0 || low < 0 ? -1 : high << 4 | low;
        };
        const int count = byteAt(0);
        if (count < 0) {
            Add(FileFinding::Kind::BadRecord, number, "the count field (columns 3-4) is no hexadecimal number");
            return std::nullopt;
        }
        // The count covers the address, data and checksum bytes, so an S1 needs at least 3; with 2
        // there would be no checksum.
        if (count < addressBytes + 1) {
            Add(FileFinding::Kind::BadRecord, number,
                "the count " + Hex(static_cast<unsigned>(count), 2) + " is too small for an S" +
                    std::to_string(record.type) + " record's address and checksum");
            return std::nullopt;
        }
        // Reads count + 1 bytes, the count itself and the bytes it names. For count 0x13 that is
        // 20 bytes, so the line needs 4 + 2 × 19 = 42 characters.
        for (int i = 0; i <= count; ++i) {
            const int byte = byteAt(static_cast<std::size_t>(i));
            if (byte == -2) {
                Add(FileFinding::Kind::BadRecord, number,
                    "the record is cut off: its count " + Hex(static_cast<unsigned>(count), 2) + " asks for " +
                        std::to_string(4 + 2 * count) + " characters, the line has " + std::to_string(line.size()));
                return std::nullopt;
            }
            if (byte < 0) {
                // Columns are 1-based as in the count message: byte i sits at 0-based 2 + 2i.
                const std::size_t column = 3 + 2 * static_cast<std::size_t>(i);
                Add(FileFinding::Kind::BadRecord, number,
                    "columns " + std::to_string(column) + "-" + std::to_string(column + 1) +
                        " are no hexadecimal number");
                return std::nullopt;
            }
            record.bytes.push_back(static_cast<std::uint8_t>(byte));
        }
        // Sums every byte but the checksum; the checksum is the low byte of the sum's complement.
        // For bytes 03 00 00 the sum is 3 and ~3 & 0xFF is 0xFC.
        std::uint32_t sum = 0;
        for (std::size_t i = 0; i + 1 < record.bytes.size(); ++i) sum += record.bytes[i];
        const int expected = static_cast<int>(~sum & kCountMask);
        const int found = record.bytes.back();
        // A wrong checksum is reported, but the record is still returned and its data still laid
        // into the image.
        if (found != expected) {
            Add(FileFinding::Kind::Checksum, number,
                "checksum " + Hex(static_cast<unsigned>(found), 2) + ", but the record's bytes give " +
                    Hex(static_cast<unsigned>(expected), 2),
                found, expected);
        }
        // The address is big-endian in bytes 1 to addressBytes. Data runs from the next byte up
        // to, but not including, the checksum at the last index.
        for (int i = 1; i <= addressBytes; ++i) record.address = record.address << 8 | record.bytes[i];
        record.dataBegin = static_cast<std::size_t>(addressBytes) + 1;
        record.dataEnd = record.bytes.size() - 1;
        return record;
    }

    void Data(const Record& record, long number)
    {
        ++dataRecords_;
        const std::size_t length = record.dataEnd - record.dataBegin;
        bool twiceSaid = false;
        for (std::size_t i = 0; i < length; ++i) {
            const std::uint64_t address = std::uint64_t{record.address} + i;
            // The first byte at or past kImageSize ends the record with a single finding. Earlier
            // bytes of the same record are already in the image.
            if (address >= kImageSize) {
                Add(FileFinding::Kind::OutsideImage, number,
                    "the record at address " + Hex(record.address, 5) + " with " + std::to_string(length) +
                        " data bytes reaches beyond 0x7FFFF, the end of the 512 KiB image");
                return;
            }
            const std::uint8_t byte = record.bytes[record.dataBegin + i];
            // A zero entry means no line wrote the address yet. Writing the same byte again is no
            // finding, and twiceSaid limits the finding to one per record.
            const std::uint32_t earlier = (*writtenOn_)[address];
            if (earlier != 0 && (*image_)[address] != byte && !twiceSaid) {
                Add(FileFinding::Kind::WrittenTwice, number,
                    "address " + Hex(address, 5) + " written again with other data (" + Hex((*image_)[address], 2) +
                        " on line " + std::to_string(earlier) + ", now " + Hex(byte, 2) + ")");
                twiceSaid = true;
            }
            (*image_)[address] = byte;
            (*writtenOn_)[address] = static_cast<std::uint32_t>(number);
        }
    }

    void Count(const Record& record, long number)
    {
        // In S5/S6 the address field carries the record count. It is compared with the data
        // records seen so far, including records with bad checksums.
        if (record.address != dataRecords_) {
            char text[96];
            std::snprintf(text, sizeof text, "S%d record count %u, but %u data records come before it", record.type,
                          static_cast<unsigned>(record.address), static_cast<unsigned>(dataRecords_));
            Add(FileFinding::Kind::RecordCount, number, text);
        }
    }

    void End(long number)
    {
        // Line numbers start at 1, so 0 here means no end record yet; only the first one is
        // remembered.
        if (firstEnd_ == 0) {
            firstEnd_ = number;
            return;
        }
        Add(FileFinding::Kind::SecondEndRecord, number,
            "a second end record (the first is on line " + std::to_string(firstEnd_) + ")");
    }

    std::vector<FileFinding> findings_;
    std::uint32_t dataRecords_ = 0;
    long firstEnd_ = 0;
    // Both tables hold kImageSize entries and are kept on the heap rather than inside the Checker.
    std::unique_ptr<MemoryImage> image_ = std::make_unique<MemoryImage>();
    // The line that last wrote each address; 0 where none has.
    std::unique_ptr<std::array<std::uint32_t, kImageSize>> writtenOn_ =
        std::make_unique<std::array<std::uint32_t, kImageSize>>();
};

// The lines as the reader takes them: header lines skipped, the S0 line and
// every later line deciphered in an enciphered file.
template <class Lines>
std::vector<FileFinding> CheckLines(Lines& lines, const std::string& fileName)
{
    Checker checker;
    std::string_view line;
    std::string deciphered;
    std::int32_t keyIndex = 0;
    bool decipher = false;
    for (;;) {
        if (!lines.Next(line)) {
            throw ImageError(fileName, 0, "no firmware file: no line holds \"S0\" or begins \"VS\"");
        }
        // A "VS" line always deciphers to one beginning "S0", so the search stops on it. keyIndex
        // starts there at 0 and carries on through every later line.
        if (line.starts_with("VS")) {
            decipher = true;
            DecipherLineInto(line, keyIndex, deciphered);
            line = deciphered;
        }
        // "S0" is looked for anywhere in a plain line; if it does not begin the line,
        // Checker::Line passes it over as no record.
        if (line.find("S0") != std::string_view::npos) break;
    }
    // The S0 line itself is checked, so a bad S0 checksum is reported too.
    checker.Line(line, lines.LineNumber());
    while (lines.Next(line)) {
        if (decipher) {
            DecipherLineInto(line, keyIndex, deciphered);
            line = deciphered;
        }
        checker.Line(line, lines.LineNumber());
    }
    return checker.Finish();
}

}  // namespace

const char* FindingKindName(FileFinding::Kind kind)
{
    switch (kind) {
        case FileFinding::Kind::Checksum: return "checksum";
        case FileFinding::Kind::BadRecord: return "bad_record";
        case FileFinding::Kind::RecordCount: return "record_count";
        case FileFinding::Kind::NoEndRecord: return "no_end_record";
        case FileFinding::Kind::SecondEndRecord: return "second_end_record";
        case FileFinding::Kind::OutsideImage: return "outside_image";
        case FileFinding::Kind::WrittenTwice: return "written_twice";
    }
    // Reached only by a value outside the listed kinds.
    return "bad_record";
}

// Uses the same line logic as the file version, so text in memory and a file on disk give the same
// findings.
std::vector<FileFinding> CheckImageText(std::string_view text, const std::string& fileName)
{
    LineCursor lines(text);
    return CheckLines(lines, fileName);
}

std::vector<FileFinding> CheckImageFile(const std::string& fileName)
{
    FileLineReader lines(fileName);
    return CheckLines(lines, fileName);
}

}  // namespace ktrb
