// image FILE -o OUT: the 524,288-byte memory image, 0xFF where no record writes.
#include "cli/Commands.h"
#include "image/ImageFile.h"

namespace ktrb::cli {

namespace {

class ImageCommand : public Command {
public:
    void Setup(CLI::App& app) override
    {
        app.add_option("FILE", file_, "Firmware file, plain or enciphered")->required();
        // Unlike decode and encode, -o is required here; "-" still writes the binary image to
        // standard output.
        app.add_option("-o,--output", output_, "Where to write the image (\"-\": standard output)")
            ->required()
            ->option_text("FILE");
    }

    int Run(CommandContext& context) override
    {
        try {
            // The key index in the shared state is set to 0 before ReadImageFile is given that
            // state.
            context.state.KeyIndex = 0;
            const ImageFile image = ReadImageFile(file_, context.state);
            // A view over the image's own bytes, with no copy; image stays alive until WriteOutput
            // returns.
            const std::string_view bytes(reinterpret_cast<const char*>(image.image->data()), image.image->size());
            return WriteOutput(context, output_, bytes) ? kExitSuccess : kExitFailure;
        } catch (const ImageError& e) {
            return Fail(context, e.what());
        }
    }

private:
    std::string file_;
    std::string output_;
};

}  // namespace

std::unique_ptr<Command> MakeImageCommand() { return std::make_unique<ImageCommand>(); }

}  // namespace ktrb::cli
