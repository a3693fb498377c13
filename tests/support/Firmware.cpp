/*
 * Builds an S-record firmware text and the 512 KiB image it loads, which stays 0xFF wherever no
 * record writes. The data bytes come from a pseudo-random sequence seeded by seed, so the same
 * arguments always give the same text, image, sum and last block.
 */
#include "support/Firmware.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace ktrb::test {

namespace {

std::string HexBytes(const std::vector<std::uint8_t>& bytes)
{
    std::string out;
    char two[3];
    for (std::uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02X", static_cast<unsigned>(b));
        out += two;
    }
    return out;
}

// An S-record line: type, count, address bytes, data, checksum.
std::string Record(char type, std::vector<std::uint8_t> body)
{
    // The count covers address, data and the checksum appended below; the checksum is the low byte
    // of the complemented sum. For the S8 body {0,0,0}: count 4, sum 4, checksum 0xFB.
    body.insert(body.begin(), static_cast<std::uint8_t>(body.size() + 1));
    const unsigned sum = std::accumulate(body.begin(), body.end(), 0u);
    body.push_back(static_cast<std::uint8_t>(~sum));
    return std::string("S") + type + HexBytes(body) + "\r\n";
}

}  // namespace

Firmware MakeFirmware(std::uint32_t bytes, std::uint32_t seed, bool withGap)
{
    Firmware fw;
    fw.image.assign(0x80000, 0xFF);
    fw.text = "QV-614 test firmware\r\nVersion 0.01\r\n";
    fw.text += Record('0', {0x00, 0x00, 'Q', 'P', '3', '1', '8'});
    std::uint32_t state = seed * 2654435761u + 1;
    // Rounded down to a multiple of 32 so the gap skips whole records: bytes 4096 gives 2048 to
    // 2304, eight records left at 0xFF.
    const std::uint32_t gapStart = bytes / 2 - (bytes / 2) % 32;
    const std::uint32_t gapEnd = gapStart + 256;
    for (std::uint32_t address = 0; address < bytes; address += 32) {
        if (withGap && bytes > 1024 && address >= gapStart && address < gapEnd) continue;
        std::vector<std::uint8_t> body{static_cast<std::uint8_t>(address >> 16),
                                       static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address)};
        // The last record may be short: bytes 100 ends with 4 bytes at 96.
        const std::uint32_t length = std::min<std::uint32_t>(32, bytes - address);
        for (std::uint32_t i = 0; i < length; ++i) {
            state = state * 1103515245u + 12345u;
            const auto value = static_cast<std::uint8_t>(state >> 16);
            body.push_back(value);
            fw.image[address + i] = value;
        }
        fw.text += Record('2', body);
    }
    fw.text += Record('8', {0x00, 0x00, 0x00});
    fw.sum = std::accumulate(fw.image.begin(), fw.image.end(), std::uint32_t{0});
    // 128-byte blocks: bytes 4096 gives block 31.
    fw.lastBlock = bytes == 0 ? 0 : static_cast<int>((bytes - 1) / 128);
    return fw;
}

}  // namespace ktrb::test
