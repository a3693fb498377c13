#pragma once

#include <string>
#include <string_view>

namespace ktrb::cli {

// A text for a human line: control characters, which could split the line
// or move the terminal's cursor (a port or file name may hold them), are
// shown escaped: \n, \r, \t, else \xNN (0x7F too). Other bytes stay, so that
// UTF-8 names read as they are; a backslash stays too (Windows paths).
std::string Printable(std::string_view text);

}  // namespace ktrb::cli
