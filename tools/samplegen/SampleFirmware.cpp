/*
 * Builds the text of a sample S-record firmware file. The file has optional free-text header
 * lines, an S0 record carrying the name, 32-byte data records and an end record. The data bytes
 * come from a xorshift generator seeded only by options.seed, so the same options always give the
 * same text. Records cover either the fixed sample ranges, with the gaps left unwritten, or the
 * whole image. AppendRecord formats every record and computes its checksum.
 */
#include "SampleFirmware.h"

#include <array>
#include <cstdio>
#include <vector>

namespace ktrb {

namespace {

// 0x80000 is 512 KiB. With the full image that makes 0x80000 / 32 = 16384 data records.
constexpr std::uint32_t kImageEnd = 0x80000;  // one past the last chip address
constexpr std::uint32_t kRecordBytes = 32;    // data bytes per record, as common tools write them

// Address ranges that the default sample fills; the rest stays 0xFF.
struct Range {
    std::uint32_t begin, end;
};
// Every bound is a multiple of 32, so no record runs past the end of its range.
constexpr std::array<Range, 4> kSampleRanges{{
    {0x00000, 0x0C000},  // vectors and boot area
    {0x10000, 0x48000},  // program
    {0x60000, 0x6F800},  // tables
    {0x7F000, 0x80000},  // top block
}};

class XorShift {
public:
    // A zero state would stay zero forever under xorshift, so a seed of 0 is replaced by 1.
    explicit XorShift(std::uint32_t seed) : state_(seed ? seed : 1) {}
    std::uint8_t NextByte()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        // The top byte of the state is returned.
        return static_cast<std::uint8_t>(state_ >> 24);
    }

private:
    std::uint32_t state_;
};

// One S-record: type, count, address, data, checksum, CR LF.
void AppendRecord(std::string& out, char type, int addressBytes, std::uint32_t address, const std::uint8_t* data,
                  std::size_t size)
{
    char text[8];
    // The count covers the address, the data and the checksum byte. For an S2 record with 32 data
    // bytes it is 3 + 32 + 1 = 36, written as 24.
    const auto count = static_cast<unsigned>(addressBytes + size + 1);
    unsigned sum = count;
    out += 'S';
    out += type;
    std::snprintf(text, sizeof text, "%02X", count);
    out += text;
    // The address is written most significant byte first.
    for (int i = addressBytes - 1; i >= 0; --i) {
        const unsigned b = (address >> (8 * i)) & 0xFF;
        sum += b;
        std::snprintf(text, sizeof text, "%02X", b);
        out += text;
    }
    for (std::size_t i = 0; i < size; ++i) {
        sum += data[i];
        std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(data[i]));
        out += text;
    }
    // The checksum is the ones' complement of the low byte of the sum of the count, address and
    // data bytes.
    std::snprintf(text, sizeof text, "%02X", ~sum & 0xFF);
    out += text;
    out += "\r\n";
}

}  // namespace

std::string MakePlainSample(const SampleOptions& options)
{
    std::string out;
    if (options.headerLines) {
        out += options.name + " firmware for QV-614 series transceivers\r\n";
        out += "Sample image, generated for testing; not for a real radio\r\n";
        out += "Seed " + std::to_string(options.seed) + "\r\n";
    }
    const std::vector<std::uint8_t> nameBytes(options.name.begin(), options.name.end());
    AppendRecord(out, '0', 2, 0, nameBytes.data(), nameBytes.size());

    // Any record type other than 3 gives S2 records and an S8 end record.
    const bool s3 = options.recordType == 3;
    XorShift random(options.seed);
    std::array<std::uint8_t, kRecordBytes> data{};
    auto emit = [&](Range range) {
        for (std::uint32_t a = range.begin; a < range.end; a += kRecordBytes) {
            // One generator runs across all ranges, so each record's bytes depend on every record
            // emitted before it.
            for (auto& b : data) b = random.NextByte();
            AppendRecord(out, s3 ? '3' : '2', s3 ? 4 : 3, a, data.data(), data.size());
        }
    };
    if (options.fullImage) {
        emit({0, kImageEnd});
    } else {
        for (Range r : kSampleRanges) emit(r);
    }
    // The end record has address 0 and no data. For S8 its count is 3 + 0 + 1 = 4.
    AppendRecord(out, s3 ? '7' : '8', s3 ? 4 : 3, 0, nullptr, 0);
    return out;
}

}  // namespace ktrb
