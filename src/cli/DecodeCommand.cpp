// decode FILE [-o OUT]: the deciphered text of an enciphered file.
#include "cli/Commands.h"
#include "image/ImageFile.h"
#include "image/SflText.h"
#include "image/TextLines.h"

namespace ktrb::cli {

namespace {

// Reads the whole file, deciphers its text, and writes the result to -o or standard output.
class DecodeCommand : public Command {
public:
    void Setup(CLI::App& app) override
    {
        app.add_option("FILE", file_, "Firmware file, enciphered (a plain file passes through)")->required();
        app.add_option("-o,--output", output_, "Where to write the text (default: standard output)")
            ->option_text("FILE");
    }

    int Run(CommandContext& context) override
    {
        try {
            // An ImageError from reading or deciphering becomes one error line and code 2.
            const std::string plain = DecipherFileText(ReadWholeFile(file_));
            // A failed write has already printed its error through Fail; only the code is mapped
            // here.
            return WriteOutput(context, output_, plain) ? kExitSuccess : kExitFailure;
        } catch (const ImageError& e) {
            return Fail(context, e.what());
        }
    }

private:
    std::string file_;
    std::string output_;
};

}  // namespace

std::unique_ptr<Command> MakeDecodeCommand() { return std::make_unique<DecodeCommand>(); }

}  // namespace ktrb::cli
