// info FILE: the header lines and the "[CHECK SUM]" line, as the window shows them.
#include <vector>

#include "cli/Commands.h"
#include "image/FileList.h"
#include "image/ImageFile.h"

namespace ktrb::cli {

namespace {

class InfoCommand : public Command {
public:
    void Setup(CLI::App& app) override
    {
        app.add_option("FILE", file_, "Firmware file, plain or enciphered")->required();
    }

    int Run(CommandContext& context) override
    {
        try {
            std::vector<std::string> headerLines;
            if (!ReadHeaderLines(file_, headerLines)) {
                return Fail(context, file_ + ": no firmware file: no line begins \"S0\" or \"VS\"");
            }
            context.state.KeyIndex = 0;  // a new pass over a file
            const ImageFile image = ReadImageFile(file_, context.state);
            for (const std::string& line : headerLines) context.out << line << '\n';
            context.out << SumLine(SumImage(*image.image)) << '\n';
            return kExitSuccess;
        } catch (const ImageError& e) {
            return Fail(context, e.what());
        }
    }

private:
    std::string file_;
};

}  // namespace

std::unique_ptr<Command> MakeInfoCommand() { return std::make_unique<InfoCommand>(); }

}  // namespace ktrb::cli
