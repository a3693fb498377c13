/*
 * Builds the CLI11 app with one subcommand for each kCommands entry, paired with the Command whose
 * Setup binds that subcommand's options to its own members. Parsing either exits through help and
 * version output, reports a parse error as one line with code 2, or leaves exactly one subcommand
 * parsed. That command then runs with a fresh ProgramState and the caller's streams. The
 * two-stream overload feeds an empty input, so any question a command asks meets end of input at
 * once.
 */
#include "cli/Cli.h"

#include <algorithm>
#include <memory>
#include <sstream>

#include "cli/Commands.h"
#include "cli/HelpFormatter.h"

namespace ktrb::cli {

namespace {

struct CommandEntry {
    const char* name;
    const char* description;  // its line in the help
    // A plain factory pointer keeps the table constexpr; each command object is made only when
    // RunCli runs.
    std::unique_ptr<Command> (*make)();
};

// The commands of ktrb583-cli, in the order the help lists them.
constexpr CommandEntry kCommands[] = {
    {"info", "Show a firmware file's header lines and its [CHECK SUM] line", MakeInfoCommand},
    {"sum", "Print the 32-bit sum of a firmware file's 512 KiB image", MakeSumCommand},
    {"check", "Check firmware files for faults that a write lets pass (record checksums, counts, end records)",
     MakeCheckCommand},
    {"image", "Write a firmware file's 512 KiB memory image as a binary file", MakeImageCommand},
    {"decode", "Write the deciphered (plain S-record) text of a firmware file", MakeDecodeCommand},
    {"encode", "Write the enciphered (.SFL) form of a plain firmware file", MakeEncodeCommand},
    {"write", "Write a firmware file into the radio (or, with --simulate, into a simulated one)", MakeWriteCommand},
    {"list", "List the firmware files of a folder, newest date text first", MakeListCommand},
    {"ports", "List the serial ports (COM numbers) with the interface cable kind behind each", MakePortsCommand},
    {"latency", "Show or set the latency timer of the USB adapter (FTDI) behind a serial port", MakeLatencyCommand},
};

}  // namespace

int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    std::istringstream nothing;
    return RunCli(argc, argv, nothing, out, err);
}

int RunCli(int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err)
{
    CLI::App app{KTRB_PRODUCT_NAME " command-line tool: firmware files for QV-614 series radios", kProgramName};
    app.formatter(std::make_shared<HelpFormatter>());
    app.set_version_flag("--version", KTRB_PRODUCT_NAME " " KTRB_PRODUCT_VERSION, "Print the product name and version");
    // Exactly one subcommand is required; none, or more than one, is a parse error.
    app.require_subcommand(1);

    // The Command objects must outlive parse, because the parsed values are stored in their
    // members.
    struct Bound {
        CLI::App* app;
        std::unique_ptr<Command> command;
    };
    std::vector<Bound> commands;
    for (const CommandEntry& entry : kCommands) {
        Bound bound{app.add_subcommand(entry.name, entry.description), entry.make()};
        bound.command->Setup(*bound.app);
        commands.push_back(std::move(bound));
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e, out, err);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e, out, err);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e, out, err);
    } catch (const CLI::ParseError& e) {
        const bool commandGiven =
            std::any_of(commands.begin(), commands.end(), [](const Bound& b) { return b.app->parsed(); });
        // An unknown first word, such as "flash", gets "flash: no such command (commands: info,
        // sum, …)". Errors in options get the parser's own message with a pointer to --help.
        if (!commandGiven && argc > 1 && argv[1][0] != '-') {
            std::string names;
            for (const Bound& b : commands) names += (names.empty() ? "" : ", ") + b.app->get_name();
            err << kProgramName << ": " << argv[1] << ": no such command (commands: " << names << ")\n";
        } else {
            err << kProgramName << ": " << e.what() << " (see " << kProgramName << " --help)\n";
        }
        return kExitFailure;
    }

    // State is fresh for each run, so nothing carries over between calls to RunCli.
    ProgramState state;
    state.ProductName = KTRB_PRODUCT_NAME;
    CommandContext context{state, out, err, in};
    // Only the subcommand that was parsed runs, and its code is the program's exit code.
    for (Bound& bound : commands) {
        if (bound.app->parsed()) return bound.command->Run(context);
    }
    return Fail(context, "no command given (see " + std::string(kProgramName) + " --help)");
}

}  // namespace ktrb::cli
