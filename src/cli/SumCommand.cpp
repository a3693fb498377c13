// sum FILE: the image sum alone, eight upper-case hex digits.
#include <cstdio>

#include "cli/Command.h"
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
            context.state.KeyIndex = 0;
            const ImageFile image = ReadImageFile(file_, context.state);
            char digits[16];
            std::snprintf(digits, sizeof digits, "%8.8X", static_cast<unsigned>(SumImage(*image.image)));
            context.out << digits << '\n';
            return kExitSuccess;
        } catch (const ImageError& e) {
            return Fail(context, e.what());
        }
    }

private:
    std::string file_;
};

[[maybe_unused]] const bool sumRegistered =
    RegisterCommand<SumCommand>("sum", "Print the 32-bit sum of a firmware file's 512 KiB image", 20);

}  // namespace

}  // namespace ktrb::cli
