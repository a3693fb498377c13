#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

#include "state/ProgramState.h"

namespace ktrb::cli {

constexpr const char* kProgramName = "ktrb583-cli";

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 2;  // bad usage, or a file that cannot be read, parsed or written

// What a command works with: the tool's own program state and its streams.
struct CommandContext {
    ProgramState& state;
    std::ostream& out;  // results only
    std::ostream& err;  // one line per failure; nothing on success
    std::istream& in;   // the user's answers, where a command asks
};

// One subcommand. Setup binds its arguments to members of the object; Run is
// called after a successful parse and returns the exit code.
class Command {
public:
    virtual ~Command() = default;
    virtual void Setup(CLI::App& app) = 0;
    virtual int Run(CommandContext& context) = 0;
};

// Prints "ktrb583-cli: message" on the error stream; returns kExitFailure.
int Fail(CommandContext& context, const std::string& message);

// Writes bytes to the file `path`, or to the output stream when path is empty
// or "-". False (after Fail) when the file cannot be written.
bool WriteOutput(CommandContext& context, const std::string& path, std::string_view bytes);

}  // namespace ktrb::cli
