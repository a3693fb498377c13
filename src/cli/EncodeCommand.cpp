// encode FILE [-o OUT]: the enciphered form of a plain firmware file.
#include "cli/Commands.h"
#include "image/ImageFile.h"
#include "image/SflText.h"
#include "image/TextLines.h"

namespace ktrb::cli {

namespace {

// Reads a plain file whole and writes its enciphered form to -o or standard output.
class EncodeCommand : public Command {
public:
    void Setup(CLI::App& app) override
    {
        app.add_option("FILE", file_, "Plain firmware file (S-records)")->required();
        app.add_option("-o,--output", output_, "Where to write the enciphered file (default: standard output)")
            ->option_text("FILE");
    }

    int Run(CommandContext& context) override
    {
        try {
            // EncipherFileText receives the file's path as well as its text. An ImageError from
            // either step becomes one error line and code 2.
            const std::string enciphered = EncipherFileText(ReadWholeFile(file_), file_);
            // A failed write has already printed its error through Fail; this only maps it to 2.
            return WriteOutput(context, output_, enciphered) ? kExitSuccess : kExitFailure;
        } catch (const ImageError& e) {
            return Fail(context, e.what());
        }
    }

private:
    std::string file_;
    std::string output_;
};

}  // namespace

std::unique_ptr<Command> MakeEncodeCommand() { return std::make_unique<EncodeCommand>(); }

}  // namespace ktrb::cli
