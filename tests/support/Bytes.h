#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ktrb::test {

using Bytes = std::vector<std::uint8_t>;

// Bytes 0, 1, 2, ... of the given length, wrapping at 256.
inline Bytes Pattern(std::size_t length, std::uint8_t first = 0)
{
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<std::uint8_t>(first + i);
    }
    return bytes;
}

}  // namespace ktrb::test
