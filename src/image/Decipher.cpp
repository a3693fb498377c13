#include "image/Decipher.h"

#include <algorithm>
#include <string_view>

namespace ktrb {

namespace {

// Our own key. Chosen so that no character of an S-record ("0"-"9", "A"-"F",
// "a"-"f", "S") enciphers to LF, CR or Ctrl-Z, which the line rules of a
// firmware file cannot carry, and without the byte 3, so that an enciphered
// record ("S" + 3 = "V") can never begin "VS" and be taken for an S0 line.
constexpr std::array<std::uint8_t, kDecipherKeyLength> kKey{
    0x35, 0x0F, 0xEF, 0x1D, 0x58, 0x83, 0x25, 0x51, 0x39, 0x78, 0x3A, 0x1F, 0x26, 0x17, 0x5F,
    0x84, 0x48, 0xF2, 0x16, 0x64, 0x31, 0x93, 0x2D, 0x02, 0xFB, 0x0B, 0x21, 0x3B, 0x0B, 0xCF,
    0xCF, 0x5E, 0x15, 0xBE, 0xF1, 0xD0, 0xCF, 0x45, 0x5C, 0x57, 0x40, 0x0F, 0x04,
};

constexpr bool KeyKeepsRecordsCarriable()
{
    constexpr std::string_view kRecordChars = "0123456789ABCDEFabcdefS";
    for (std::uint8_t k : kKey) {
        if (k == 3) return false;
        for (char c : kRecordChars) {
            const auto enciphered = static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) + k);
            if (enciphered == 0x0A || enciphered == 0x0D || enciphered == 0x1A) return false;
        }
    }
    return true;
}
static_assert(KeyKeepsRecordsCarriable());

// KeyIndex is 0..42 by its rules; a value outside is taken modulo the key
// length rather than read outside the table.
std::int32_t ValidKeyIndex(std::int32_t keyIndex)
{
    const std::int32_t k = keyIndex % kDecipherKeyLength;
    return k < 0 ? k + kDecipherKeyLength : k;
}

// Shifts line[start..] by the key bytes from position k on (down for
// deciphering, up for enciphering) into out; returns the next key position.
// Works in runs up to the key's end, so that the inner loop has no branch.
std::int32_t ShiftRun(std::string_view line, std::size_t start, std::int32_t k, int direction, std::string& out)
{
    const auto* in = reinterpret_cast<const std::uint8_t*>(line.data());
    auto* dst = reinterpret_cast<std::uint8_t*>(out.data());
    std::size_t i = start;
    while (i < line.size()) {
        const std::size_t run = std::min(line.size() - i, static_cast<std::size_t>(kDecipherKeyLength - k));
        const std::uint8_t* key = kKey.data() + k;
        if (direction < 0) {
            for (std::size_t j = 0; j < run; ++j) dst[i + j] = static_cast<std::uint8_t>(in[i + j] - key[j]);
        } else {
            for (std::size_t j = 0; j < run; ++j) dst[i + j] = static_cast<std::uint8_t>(in[i + j] + key[j]);
        }
        i += run;
        k += static_cast<std::int32_t>(run);
        if (k == kDecipherKeyLength) k = 0;
    }
    return k;
}

}  // namespace

const std::array<std::uint8_t, kDecipherKeyLength> DecipherKey = kKey;

void DecipherLineInto(std::string_view line, std::int32_t& keyIndex, std::string& out)
{
    out.resize(line.size());
    std::size_t start = 0;
    if (line.starts_with("VS")) {
        out[0] = 'S';
        out[1] = '0';
        start = 2;
    }
    keyIndex = ShiftRun(line, start, ValidKeyIndex(keyIndex), -1, out);
}

std::string DecipherLine(std::string_view line, ProgramState& state)
{
    std::string out;
    DecipherLineInto(line, state.KeyIndex, out);
    return out;
}

void EncipherLineInto(std::string_view line, std::int32_t& keyIndex, bool asS0Line, std::string& out)
{
    out.resize(line.size());
    std::size_t start = 0;
    if (asS0Line && line.starts_with("S0")) {
        out[0] = 'V';
        out[1] = 'S';
        start = 2;
    }
    keyIndex = ShiftRun(line, start, ValidKeyIndex(keyIndex), +1, out);
}

}  // namespace ktrb
