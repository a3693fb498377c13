#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/ProgramState.h"

namespace ktrb {

// The port configuration dialog's logic that needs no window.

// The entry to select when the dialog opens: the first whose text contains
// "COM" + comPortNo (so port 1 also matches COM10 when COM1 is absent), else
// the first entry; nothing for an empty list.
std::optional<std::size_t> PreselectedEntry(const std::vector<std::string>& entries, std::int32_t comPortNo);

// The port number of an entry: its characters 4 to 7 (counting from 1),
// trimmed of blanks and control characters, as an integer; comPortNo when
// they are not one.
std::int32_t PortNumberOfEntry(std::string_view entry, std::int32_t comPortNo);

// After the dialog closed with OK: when selectedPortNo differs from
// ComPortNo, takes it and writes the settings file. Returns whether it
// changed (the caller then updates its port label).
bool ApplyChosenPort(ProgramState& state, std::int32_t selectedPortNo);

}  // namespace ktrb
