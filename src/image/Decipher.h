#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "state/ProgramState.h"

namespace ktrb {

constexpr int kDecipherKeyLength = 43;
extern const std::array<std::uint8_t, kDecipherKeyLength> DecipherKey;

// Deciphers one line (line end removed) from state.KeyIndex on and advances it.
// A line that begins "VS" comes out beginning "S0"; those two use no key byte.
std::string DecipherLine(std::string_view line, ProgramState& state);

}  // namespace ktrb
