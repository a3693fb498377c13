#include <unistd.h>

#include <iostream>

#include "cli/Terminal.h"

namespace ktrb::cli {

bool IsTerminal(const std::ostream& stream)
{
    return &stream == &std::cout && ::isatty(STDOUT_FILENO) == 1;
}

}  // namespace ktrb::cli
