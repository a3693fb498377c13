#pragma once

#include <istream>
#include <ostream>

namespace ktrb::cli {

// Runs ktrb583-cli with the given arguments (argv[0] is the program name),
// writing results to out and failures to err, taking answers from in.
// Returns the exit code.
int RunCli(int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err);
// The same with nothing to answer from.
int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace ktrb::cli
