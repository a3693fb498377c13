// Writes the sample firmware files in both forms: NAME.mot (plain) and
// NAME.SFL (enciphered), into the given folder.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "SampleFirmware.h"
#include "cli/HelpFormatter.h"
#include "image/ImageFile.h"
#include "image/SflText.h"

namespace {

// The file is opened in binary mode, so the CR LF line ends are kept as they are. The stream is
// checked after close, so a failure to open, write or flush all report here.
bool WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
        std::cerr << "ktrb583-samplegen: cannot write " << path.string() << "\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Writes sample firmware files (plain .mot and enciphered .SFL) for KTRB583"};
    app.formatter(std::make_shared<ktrb::HelpFormatter>());
    std::string outDir;
    ktrb::SampleOptions options;
    bool noHeader = false;
    // DIR is required; CLI11_PARSE exits with an error if it is missing.
    app.add_option("DIR", outDir, "Folder to write into")->required();
    app.add_option("--name", options.name, "File name without extension (default " + options.name + ")")
        ->option_text("NAME");
    app.add_option("--seed", options.seed,
                   "Seed of the pseudo-random data (default " + std::to_string(options.seed) + ")")
        ->option_text("N");
    app.add_flag("--full", options.fullImage, "Records for the whole 512 KiB image");
    app.add_flag("--no-header", noHeader, "No header lines before the S0 record");
    // The flag runs a callback that sets type 3. No option sets type 2 again, since 2 is the
    // default.
    app.add_flag(
        "--s3", [&](std::int64_t) { options.recordType = 3; }, "S3 records and an S7 end record");
    CLI11_PARSE(app, argc, argv);
    // The header is on unless --no-header is given.
    options.headerLines = !noHeader;

    // Creating the folders and enciphering can throw. Either is reported and the program exits
    // with 1.
    try {
        std::filesystem::create_directories(outDir);
        const std::string plain = ktrb::MakePlainSample(options);
        const std::filesystem::path dir(outDir);
        // The enciphered text is made before either file is written, so if enciphering throws, no
        // file is written.
        const std::string enciphered = ktrb::EncipherFileText(plain, options.name + ".mot");
        // The .mot file is written first. If writing the .SFL then fails, the .mot stays on disk
        // and the exit code is 1.
        if (!WriteFile(dir / (options.name + ".mot"), plain)) return 1;
        if (!WriteFile(dir / (options.name + ".SFL"), enciphered)) return 1;
    } catch (const std::exception& e) {
        std::cerr << "ktrb583-samplegen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
