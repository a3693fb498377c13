#pragma once

#include <memory>

#include "cli/Command.h"

namespace ktrb::cli {

// The commands, each made by its own source file; Cli.cpp lists them.
std::unique_ptr<Command> MakeInfoCommand();
std::unique_ptr<Command> MakeSumCommand();
std::unique_ptr<Command> MakeCheckCommand();
std::unique_ptr<Command> MakeImageCommand();
std::unique_ptr<Command> MakeDecodeCommand();
std::unique_ptr<Command> MakeEncodeCommand();
std::unique_ptr<Command> MakeWriteCommand();
std::unique_ptr<Command> MakeListCommand();
std::unique_ptr<Command> MakePortsCommand();
std::unique_ptr<Command> MakeLatencyCommand();

}  // namespace ktrb::cli
