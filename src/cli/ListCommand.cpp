// list [DIR] [-M]: the firmware files of a folder in the window's order.
#include <filesystem>
#include <system_error>

#include "cli/Commands.h"
#include "image/FileList.h"

namespace ktrb::cli {

namespace {

// Prints the files in a folder that match the firmware name pattern, after SortFileList has
// ordered them, as one "name<TAB>date" line each.
class ListCommand : public Command {
public:
    void Setup(CLI::App& app) override
    {
        app.add_option("DIR", dir_, "Folder to list (default: the current folder)");
        app.add_flag("-M,-m,--mot", motMode_, "List \"*.mot\" files instead of \"QP318_V????.SFL\"");
    }

    int Run(CommandContext& context) override
    {
        std::error_code ec;
        // The error_code form does not throw. When the folder's status cannot be read, the
        // system's reason is added to the message.
        if (!std::filesystem::is_directory(dir_, ec)) {
            return Fail(context, dir_ + ": not a folder" + (ec ? ": " + ec.message() : std::string()));
        }
        FileGrid grid;
        ListFirmwareFiles(dir_, FirmwarePattern(motMode_), DefaultDateTextFormat(), grid);
        SortFileList(grid);
        // grid.rows[0] is left out of the listing.
        for (std::size_t row = 1; row < grid.rows.size(); ++row) {
            context.out << grid.rows[row].name << '\t' << grid.rows[row].date << '\n';
        }
        return kExitSuccess;
    }

private:
    // The current folder when DIR is not given.
    std::string dir_ = ".";
    bool motMode_ = false;
};

}  // namespace

std::unique_ptr<Command> MakeListCommand() { return std::make_unique<ListCommand>(); }

}  // namespace ktrb::cli
