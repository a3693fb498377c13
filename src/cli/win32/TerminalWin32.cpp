#include <io.h>
#include <stdio.h>

#include <iostream>

#include "cli/Terminal.h"

namespace ktrb::cli {

bool IsTerminal(const std::ostream& stream)
{
    return &stream == &std::cout && ::_isatty(::_fileno(stdout)) != 0;
}

}  // namespace ktrb::cli
