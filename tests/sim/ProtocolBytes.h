#pragma once

// The writer's side of the boot protocol as bytes, for tests that play the
// writer against the simulated radio.

#include <cstdint>
#include <numeric>
#include <vector>

namespace ktrb::sim::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes WithSum(Bytes bytes)
{
    const unsigned sum = std::accumulate(bytes.begin(), bytes.end(), 0u);
    bytes.push_back(static_cast<std::uint8_t>(0x100 - (sum & 0xFF)));
    return bytes;
}

// Programming block number `block` carrying data (128 bytes).
inline Bytes ProgramBlock(int block, const Bytes& data)
{
    const auto address = static_cast<std::uint32_t>(block) * 128;
    Bytes bytes{0x50, static_cast<std::uint8_t>(address >> 24), static_cast<std::uint8_t>(address >> 16),
                static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address)};
    bytes.insert(bytes.end(), data.begin(), data.end());
    return WithSum(bytes);
}

inline const Bytes kEndBlock{0x50, 0xFF, 0xFF, 0xFF, 0xFF, 0xB4};
inline const Bytes kFrame10{0x10, 0x04, 0x35, 0x4E, 0x30, 0x31, 0x08};
inline const Bytes kFrame11{0x11, 0x01, 0x00, 0xEE};
inline const Bytes kFrame3F{0x3F, 0x07, 0x01, 0x80, 0x04, 0x56, 0x02, 0x04, 0x02, 0xD7};

}  // namespace ktrb::sim::testing
