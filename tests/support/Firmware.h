#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ktrb::test {

// A plain S-record firmware text and the memory image it stands for.
struct Firmware {
    std::string text;
    std::vector<std::uint8_t> image;  // 512 KiB
    std::uint32_t sum = 0;
    int lastBlock = 0;
};

// Header lines, an S0 record, pseudo-random data in S2 records of 32 bytes
// from address 0 up to `bytes` (with a gap of 0xFF in the middle when
// `withGap`), and an S8 end record.
Firmware MakeFirmware(std::uint32_t bytes, std::uint32_t seed = 1, bool withGap = true);

}  // namespace ktrb::test
