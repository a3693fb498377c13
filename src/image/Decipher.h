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

// The same into a buffer that the caller reuses from line to line (out is
// overwritten); keyIndex is advanced as by DecipherLine.
void DecipherLineInto(std::string_view line, std::int32_t& keyIndex, std::string& out);

// The inverse of DecipherLine for one plain line: every character shifted up
// by its key byte, from keyIndex on. A line that begins "S0" comes out
// beginning "VS" when asS0Line is set; those two use no key byte.
void EncipherLineInto(std::string_view line, std::int32_t& keyIndex, bool asS0Line, std::string& out);

}  // namespace ktrb
