#include "cli/Cli.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <sstream>
#include <system_error>

#include "cli/Command.h"
#include "cli/HelpFormatter.h"
#include "cli/Printable.h"

namespace ktrb::cli {

namespace {

constexpr const char* kProgramName = "ktrb583-cli";

std::vector<CommandEntry>& Registry()
{
    static std::vector<CommandEntry> entries;  // filled during static initialisation
    return entries;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool AddCommandEntry(CommandEntry entry)
{
    Registry().push_back(std::move(entry));
    return true;
}

std::vector<CommandEntry> RegisteredCommands()
{
    std::vector<CommandEntry> entries = Registry();
    std::stable_sort(entries.begin(), entries.end(),
                     [](const CommandEntry& a, const CommandEntry& b) { return a.order < b.order; });
    return entries;
}

int Fail(CommandContext& context, const std::string& message)
{
    context.err << kProgramName << ": " << Printable(message) << "\n";
    return kExitFailure;
}

bool WriteOutput(CommandContext& context, const std::string& path, std::string_view bytes)
{
    if (path.empty() || path == "-") {
        context.out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        context.out.flush();
        return true;
    }
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        Fail(context, path + ": cannot create the file: " + std::generic_category().message(errno));
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    const int error = errno;
    const bool closed = std::fclose(file.release()) == 0;
    if (!written || !closed) {
        Fail(context, path + ": cannot write the file: " + std::generic_category().message(written ? errno : error));
        return false;
    }
    return true;
}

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
    app.require_subcommand(1);

    struct Bound {
        CLI::App* app;
        std::unique_ptr<Command> command;
    };
    std::vector<Bound> commands;
    for (const CommandEntry& entry : RegisteredCommands()) {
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
        if (!commandGiven && argc > 1 && argv[1][0] != '-') {
            std::string names;
            for (const Bound& b : commands) names += (names.empty() ? "" : ", ") + b.app->get_name();
            err << kProgramName << ": " << argv[1] << ": no such command (commands: " << names << ")\n";
        } else {
            err << kProgramName << ": " << e.what() << " (see " << kProgramName << " --help)\n";
        }
        return kExitFailure;
    }

    ProgramState state;
    state.ProductName = KTRB_PRODUCT_NAME;
    CommandContext context{state, out, err, in};
    for (Bound& bound : commands) {
        if (bound.app->parsed()) return bound.command->Run(context);
    }
    return Fail(context, "no command given (see " + std::string(kProgramName) + " --help)");
}

}  // namespace ktrb::cli
