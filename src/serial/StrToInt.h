#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ktrb {

// Text to a signed 32-bit integer: leading spaces, an optional sign, then
// decimal digits, or "$", "x", "X", "0x", "0X" and hexadecimal digits; nothing
// may follow. Decimal must fit 32 signed bits; hexadecimal fills the 32 bits.
std::optional<std::int32_t> StrToInt(std::string_view text);

}  // namespace ktrb
