#include "image/ImageFile.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "image/Decipher.h"
#include "image/TextLines.h"

namespace ktrb {

namespace {

constexpr std::uint8_t kErasedByte = 0xFF;               // what an address holds that no record writes
constexpr std::uint32_t kLargestS3Address = 0x7FFFFFFF;  // beyond it the address is no chip address
constexpr std::int64_t kTransferBlockSize = 128;         // bytes per programming block

// Hex digit value, or -1 for a byte that is no hex digit.
constexpr std::array<std::int8_t, 256> MakeHexTable()
{
    std::array<std::int8_t, 256> table{};
    for (auto& v : table) v = -1;
    for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) table[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c) table[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'a' + 10);
    return table;
}
constexpr std::array<std::int8_t, 256> kHex = MakeHexTable();

// "0x" and at least `digits` upper-case hex digits.
std::string Hex(std::uint64_t value, int digits)
{
    std::string text;
    for (int i = 0; value != 0 || i < digits; ++i, value >>= 4)
        text.insert(text.begin(), "0123456789ABCDEF"[value & 15]);
    return "0x" + text;
}

// A field's text for an error message: printable bytes as they are, others as \xNN.
std::string Shown(std::string_view field)
{
    std::string out;
    for (char c : field) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F) {
            out.push_back(c);
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02X", b);
            out += esc;
        }
    }
    return out;
}

std::string Columns(std::size_t first, std::size_t count)
{
    // 1-based, as an editor shows them
    return count == 1 ? "column " + std::to_string(first + 1)
                      : "columns " + std::to_string(first + 1) + "-" + std::to_string(first + count);
}

// Reads the records of the data phase into an image.
class RecordParser {
public:
    RecordParser(const std::string& fileName, ImageFile& result) : fileName_(fileName), result_(result) {}

    void Parse(std::string_view line, long lineNumber)
    {
        if (line.size() < 2 || line[0] != 'S' || line[1] < '1' || line[1] > '3') return;
        line_ = line;
        lineNumber_ = lineNumber;
        const int type = line[1] - '0';                    // 1, 2 or 3
        const std::size_t addressDigits = 2 * (type + 1);  // 4, 6 or 8
        const std::size_t dataColumn = 4 + addressDigits;  // 0-based: 8, 10 or 12

        const auto count = static_cast<std::int32_t>(Field(2, 2, "count field"));
        const std::int32_t length = count - (type + 2);  // the count also covers address and checksum
        const std::uint32_t address = Field(4, addressDigits, "address field");
        if (address > kLargestS3Address) {
            Fail("address " + Hex(address, 8) + " lies outside the 512 KiB image (0x00000-0x7FFFF)");
        }
        if (length > 0 && std::uint64_t{address} + static_cast<std::uint64_t>(length) > kImageSize) {
            Fail("record at address " + Hex(address, static_cast<int>(addressDigits)) + " with " +
                 std::to_string(length) + " data bytes reaches beyond 0x7FFFF, the end of the 512 KiB image");
        }
        if (length <= 0) return Done(address, length);  // stores nothing
        std::uint8_t* out = result_.image->data() + address;
        if (dataColumn + 2 * static_cast<std::size_t>(length) <= line_.size()) {
            // All digits are there: convert them in one pass, and look for the
            // faulty field only when there is one.
            const auto* digits = reinterpret_cast<const unsigned char*>(line_.data() + dataColumn);
            int bad = 0;
            for (std::int32_t i = 0; i < length; ++i) {
                const int hi = kHex[digits[2 * i]];
                const int lo = kHex[digits[2 * i + 1]];
                bad |= hi | lo;
                out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
            }
            if (bad >= 0) return Done(address, length);
        }
        for (std::int32_t i = 0; i < length; ++i) {
            out[i] = DataByte(dataColumn + 2 * static_cast<std::size_t>(i), i);
        }
        Done(address, length);
    }

private:
    void Done(std::uint32_t address, std::int32_t length)
    {
        result_.lastRecordAddress = address;
        result_.lastRecordLength = length;
    }

    [[noreturn]] void Fail(const std::string& message) const { throw ImageError(fileName_, lineNumber_, message); }

    // An unsigned hex field of up to `digits` characters; a field that runs past
    // the end of the line takes what remains, and an empty one is an error.
    std::uint32_t Field(std::size_t column, std::size_t digits, const char* what) const
    {
        const std::string_view text = column < line_.size() ? line_.substr(column, digits) : std::string_view{};
        if (text.empty()) {
            Fail(std::string(what) + " (" + Columns(column, digits) + ") is cut off: the line ends at column " +
                 std::to_string(line_.size()));
        }
        std::uint32_t value = 0;
        for (char c : text) {
            const int v = kHex[static_cast<unsigned char>(c)];
            if (v < 0) {
                Fail(std::string(what) + " (" + Columns(column, text.size()) + ") is not a hexadecimal number: \"" +
                     Shown(text) + "\"");
            }
            value = value << 4 | static_cast<std::uint32_t>(v);
        }
        return value;
    }

    std::uint8_t DataByte(std::size_t column, std::int32_t index) const
    {
        if (column + 2 <= line_.size()) {  // the common case: both digits there
            const int hi = kHex[static_cast<unsigned char>(line_[column])];
            const int lo = kHex[static_cast<unsigned char>(line_[column + 1])];
            if ((hi | lo) >= 0) return static_cast<std::uint8_t>(hi << 4 | lo);
        }
        const std::string what = "data byte " + std::to_string(index + 1);
        return static_cast<std::uint8_t>(Field(column, 2, what.c_str()));
    }

    const std::string& fileName_;
    ImageFile& result_;
    std::string_view line_;
    long lineNumber_ = 0;
};

}  // namespace

std::int32_t ImageFile::LastBlockNumber() const
{
    const std::int64_t lastByte = std::int64_t{lastRecordAddress} + lastRecordLength - 1;
    return static_cast<std::int32_t>(lastByte / kTransferBlockSize);  // C++ division truncates toward zero
}

namespace {

// The image is filled at once: it need not be zeroed first, where the C++
// library can leave that out (Emscripten's, for the web page, cannot).
#if defined(__cpp_lib_smart_ptr_for_overwrite)
std::unique_ptr<MemoryImage> NewImage() { return std::make_unique_for_overwrite<MemoryImage>(); }
#else
std::unique_ptr<MemoryImage> NewImage() { return std::make_unique<MemoryImage>(); }
#endif

// Both readers: a text in memory, or a file read in blocks.
template <class Lines>
ImageFile ReadImageLines(Lines& lines, const std::string& fileName, ProgramState& state)
{
    ImageFile result;
    result.image = NewImage();
    result.image->fill(kErasedByte);

    std::string_view line;
    std::string deciphered;  // reused for every line
    bool decipher = false;

    // Header lines: free text up to the line that holds "S0" (the S0 record,
    // or "VS" and the enciphered rest of it). That line carries no data.
    for (;;) {
        if (!lines.Next(line)) {
            throw ImageError(fileName, 0,
                             "the file ends after " + std::to_string(lines.LineNumber()) +
                                 " header lines without an S0 record (no line holds \"S0\" or begins \"VS\")");
        }
        if (line.starts_with("VS")) {
            decipher = true;
            DecipherLineInto(line, state.KeyIndex, deciphered);
            line = deciphered;
        }
        if (line.find("S0") != std::string_view::npos) break;
    }

    RecordParser parser(fileName, result);
    while (lines.Next(line)) {
        if (decipher) {
            DecipherLineInto(line, state.KeyIndex, deciphered);
            line = deciphered;
        }
        parser.Parse(line, lines.LineNumber());
    }
    return result;
}

}  // namespace

ImageFile ReadImageText(std::string_view text, const std::string& fileName, ProgramState& state)
{
    LineCursor lines(text);
    return ReadImageLines(lines, fileName, state);
}

ImageFile ReadImageFile(const std::string& fileName, ProgramState& state)
{
    FileLineReader lines(fileName);
    return ReadImageLines(lines, fileName, state);
}

std::uint32_t SumImage(const MemoryImage& image)
{
    return std::accumulate(image.begin(), image.end(), std::uint32_t{0});
}

std::string SumHex(std::uint32_t sum)
{
    char text[16];
    std::snprintf(text, sizeof text, "%8.8X", static_cast<unsigned>(sum));
    return text;
}

std::string SumLine(std::uint32_t sum) { return "     [CHECK SUM]    " + SumHex(sum); }

std::string ComputeImageSum(ProgramState& state)
{
    const ImageFile file = ReadImageFile(state.SelectedFile, state);
    return SumLine(SumImage(*file.image));
}

}  // namespace ktrb
