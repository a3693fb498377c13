#pragma once

#include <ostream>

namespace ktrb::cli {

// True when the stream is the process's standard output and that is a terminal.
bool IsTerminal(const std::ostream& stream);

}  // namespace ktrb::cli
