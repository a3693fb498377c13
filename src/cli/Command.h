#pragma once

#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "state/ProgramState.h"

namespace ktrb::cli {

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

struct CommandEntry {
    std::string name;
    std::string description;
    int order = 0;  // place in the help listing, smallest first
    std::unique_ptr<Command> (*make)() = nullptr;
};

// The registered commands, in help order.
std::vector<CommandEntry> RegisteredCommands();
bool AddCommandEntry(CommandEntry entry);

// Registers a command from its own source file, with one line at namespace scope:
//   [[maybe_unused]] const bool writeRegistered = RegisterCommand<WriteCommand>("write", "Writes ...", 50);
template <class T>
bool RegisterCommand(std::string name, std::string description, int order)
{
    return AddCommandEntry(CommandEntry{std::move(name), std::move(description), order,
                                        [] { return std::unique_ptr<Command>(std::make_unique<T>()); }});
}

// Prints "ktrb583-cli: message" on the error stream; returns kExitFailure.
int Fail(CommandContext& context, const std::string& message);

// Writes bytes to the file `path`, or to the output stream when path is empty
// or "-". False (after Fail) when the file cannot be written.
bool WriteOutput(CommandContext& context, const std::string& path, std::string_view bytes);

}  // namespace ktrb::cli
