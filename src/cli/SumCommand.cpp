// sum FILE: the image sum alone, eight upper-case hex digits.
#include "cli/Commands.h"
#include "image/ImageFile.h"

namespace ktrb::cli {

namespace {

class SumCommand : public Command {
public:
    void Setup(CLI::App& app) override
    {
        app.add_option("FILE", file_, "Firmware file, plain or enciphered")->required();
    }

    int Run(CommandContext& context) override
    {
        try {
            // KeyIndex in the shared state is set to 0 before ReadImageFile is given that state.
            context.state.KeyIndex = 0;
            const ImageFile image = ReadImageFile(file_, context.state);
            // Only the sum and a newline go to standard output. An ImageError instead goes through
            // Fail; other exceptions are not caught here.
            context.out << SumHex(SumImage(*image.image)) << '\n';
            return kExitSuccess;
        } catch (const ImageError& e) {
            return Fail(context, e.what());
        }
    }

private:
    std::string file_;
};

}  // namespace

std::unique_ptr<Command> MakeSumCommand() { return std::make_unique<SumCommand>(); }

}  // namespace ktrb::cli
