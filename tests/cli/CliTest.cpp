/*
 * Runs ktrb583-cli's single-file commands (info, sum, image, decode, encode and list), plus help,
 * version and usage errors, in-process through RunTool. Each test gets a scratch folder holding
 * one sample firmware in two forms: plain .mot text and enciphered .SFL text. SetUp also reads the
 * plain file into image_, which is the reference for sums and image bytes. ExpectFailure holds the
 * shape every failure must take: exit code 2, nothing on standard output, and one line on standard
 * error.
 */
#include "cli/Cli.h"
#include "cli/RunTool.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "SampleFirmware.h"
#include "image/FileList.h"
#include "image/ImageFile.h"
#include "image/SflText.h"
#include "support/ScratchDir.h"

namespace ktrb::cli {
namespace {

using test::ScratchDir;

// Reads the whole file in binary mode, so CR/LF line endings are compared exactly as written; a
// missing file gives an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder with the sample firmware in both forms.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Default sample options; the SFL form below is enciphered from exactly this text, so the
        // two forms describe the same image.
        plainText_ = MakePlainSample({});
        encipheredText_ = EncipherFileText(plainText_, "sample");
        mot_ = dir_.Write("QP318_V0001.mot", plainText_);
        sfl_ = dir_.Write("QP318_V0001.SFL", encipheredText_);
        ProgramState state;
        // The state is thrown away; only image_ is kept, as the bytes the sum and image tests
        // compare against.
        image_ = ReadImageFile(mot_, state);
    }

    // Expects a failure: exit code 2, nothing on stdout, one line on stderr.
    static void ExpectFailure(const Result& r, const std::string& inMessage)
    {
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "");
        ASSERT_FALSE(r.err.empty());
        // The only newline must be the last character, so the message is exactly one line and ends
        // in a newline.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        EXPECT_NE(r.err.find(inMessage), std::string::npos) << r.err;
    }

    ScratchDir dir_;
    std::string plainText_, encipheredText_, mot_, sfl_;
    ImageFile image_;
};

TEST_F(CliTest, VersionPrintsProductNameAndVersion)
{
    const Result r = RunTool({"--version"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "KTRB583 0.01\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(CliTest, InfoShowsHeaderLinesThenTheSumLineForBothForms)
{
    // info prints the header lines before the S0 record, then the sum line computed from the
    // reference image.
    const std::string expected = "QP318_V0001 firmware for QV-614 series transceivers\n"
                                 "Sample image, generated for testing; not for a real radio\n"
                                 "Seed 1411\n" +
                                 SumLine(SumImage(*image_.image)) + "\n";
    // The enciphered and the plain form must give byte-for-byte the same output.
    for (const std::string& file : {sfl_, mot_}) {
        const Result r = RunTool({"info", file});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, expected);
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(CliTest, SumPrintsEightUpperCaseDigits)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08X\n", SumImage(*image_.image));
    EXPECT_EQ(RunTool({"sum", sfl_}).out, digits);
    // A file with only an S0 record and no data still gets a sum; the expected value is fixed
    // here.
    const std::string empty = dir_.Write("empty.mot", "S0030000FC\r\n");
    EXPECT_EQ(RunTool({"sum", empty}).out, "07F80000\n");
}

TEST_F(CliTest, ImageWritesThe512KiBImage)
{
    const std::string out = (dir_.Path() / "image.bin").string();
    const Result r = RunTool({"image", sfl_, "-o", out});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    // Compares all kImageSize bytes, so the output file must be the full image and not just the
    // filled part.
    EXPECT_EQ(ReadAll(out), std::string(reinterpret_cast<const char*>(image_.image->data()), kImageSize));
}

TEST_F(CliTest, DecodeAndEncodeConvertBetweenTheForms)
{
    EXPECT_EQ(RunTool({"decode", sfl_}).out, plainText_);
    EXPECT_EQ(RunTool({"decode", mot_}).out, plainText_) << "a plain file passes through";
    EXPECT_EQ(RunTool({"encode", mot_}).out, encipheredText_);

    const std::string out = (dir_.Path() / "again.SFL").string();
    EXPECT_EQ(RunTool({"encode", mot_, "-o", out}).code, 0);
    EXPECT_EQ(ReadAll(out), encipheredText_);
    EXPECT_EQ(RunTool({"decode", out, "-o", (dir_.Path() / "again.mot").string()}).code, 0);
    EXPECT_EQ(ReadAll((dir_.Path() / "again.mot").string()), plainText_);
}

TEST_F(CliTest, ListShowsNameTabDateNewestFirst)
{
    // 05:06:07 is expected to be listed as 05:06:06, while 05:06:08 stays 05:06:08, so odd seconds
    // are shown one lower.
    test::SetLocalMTime(sfl_, 2026, 3, 4, 5, 6, 7);
    const std::string older = dir_.Write("QP318_V0000.SFL", encipheredText_);
    test::SetLocalMTime(older, 2025, 3, 4, 0, 0, 0);
    test::SetLocalMTime(mot_, 2026, 3, 4, 5, 6, 8);

    // Without options only .SFL files are listed, newest first; the 2025 file is shown with its
    // date and no time.
    Result r = RunTool({"list", dir_.Path().string()});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "QP318_V0001.SFL\t2026/03/04 05:06:06\nQP318_V0000.SFL\t2025/03/04\n");
    r = RunTool({"list", dir_.Path().string(), "-M"});
    EXPECT_EQ(r.out, "QP318_V0001.mot\t2026/03/04 05:06:08\n");
    {
        test::WorkingDirectory cd(dir_.Path());
        EXPECT_EQ(RunTool({"list", "-m"}).out, r.out) << "the current folder by default";
    }
}

TEST_F(CliTest, HelpGoesToStdoutWithExitZero)
{
    Result r = RunTool({"--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    for (const char* command : {"info", "sum", "image", "decode", "encode", "list"}) {
        EXPECT_NE(r.out.find(command), std::string::npos) << command;
        const Result sub = RunTool({command, "--help"});
        EXPECT_EQ(sub.code, 0) << command;
        EXPECT_NE(sub.out.find(std::string("ktrb583-cli ") + command), std::string::npos) << sub.out;
    }
}

// Every help names each option's value as the option does (FILE, PORT, N,
// [FAULTS] for a value that may be left out), never the argument library's
// words; write's help lists the exit codes.
TEST_F(CliTest, HelpNamesTheValuesNeverTheLibrarysPlaceholders)
{
    std::string all = RunTool({"--help"}).out;
    for (const char* command : {"info", "sum", "image", "decode", "encode", "list", "ports", "write", "check"}) {
        all += RunTool({command, "--help"}).out;
    }
    // Matches the placeholder words and the " in [" and ":{" forms that a generic argument parser
    // prints for option values and choices.
    const std::regex placeholders(R"(\b(TEXT|INT|UINT|FLOAT|REQUIRED)\b| in \[|:\{)");
    EXPECT_FALSE(std::regex_search(all, placeholders)) << all;
    const std::string write = RunTool({"write", "--help"}).out;
    for (const char* shown : {"  FILE  ", "--port PORT", "--retries N", "--trace FILE", "--json FILE",
                              "--simulate [FAULTS]", "Exit codes:", "  143  "}) {
        EXPECT_NE(write.find(shown), std::string::npos) << shown << "\n" << write;
    }
    EXPECT_NE(RunTool({"image", "--help"}).out.find("-o,--output FILE"), std::string::npos);
}

TEST_F(CliTest, BadUsageExitsWithTwo)
{
    // Each case names the part that is wrong: no subcommand, an unknown one, a missing FILE, a
    // missing --output, an extra argument, or a list folder that does not exist.
    ExpectFailure(RunTool({}), "subcommand");
    ExpectFailure(RunTool({"frobnicate"}), "frobnicate");
    ExpectFailure(RunTool({"info"}), "FILE");
    ExpectFailure(RunTool({"image", sfl_}), "--output");
    ExpectFailure(RunTool({"sum", sfl_, "extra"}), "extra");
    ExpectFailure(RunTool({"list", (dir_.Path() / "nowhere").string()}), "nowhere: not a folder");
}

TEST_F(CliTest, FileFaultsNameFileLineAndFault)
{
    const std::string bad = dir_.Write("bad.mot", "Head\r\nS0030000FC\r\nS1050000AAG0\r\n");
    const std::string missing = (dir_.Path() / "missing.SFL").string();
    for (const char* command : {"info", "sum"}) {
        ExpectFailure(RunTool({command, bad}), bad + ":3: data byte 2 (columns 11-12) is not a hexadecimal number");
        ExpectFailure(RunTool({command, missing}), missing + ": cannot open the file");
    }
    const std::string out = (dir_.Path() / "never.bin").string();
    // The image command must fail on the bad input before it creates the output file.
    ExpectFailure(RunTool({"image", bad, "-o", out}), bad + ":3:");
    EXPECT_FALSE(std::filesystem::exists(out)) << "no output for a file that cannot be read";
    // encode refuses a file that is already enciphered, and names the line where plain text was
    // expected.
    ExpectFailure(RunTool({"encode", sfl_}), sfl_ + ":4: the line begins \"VS\"");
    ExpectFailure(RunTool({"decode", missing}), missing);

    const std::string text = dir_.Write("text.SFL", "no records here\n");
    ExpectFailure(RunTool({"info", text}), text + ": no firmware file");
    // sum needs an S0 record, so plain text fails here with a more specific message than the one
    // info gives.
    ExpectFailure(RunTool({"sum", text}), text + ": the file ends after 1 header lines without an S0 record");
}

TEST_F(CliTest, OutputThatCannotBeWritten)
{
    // The parent folders do not exist, so the output file cannot be created.
    ExpectFailure(RunTool({"image", sfl_, "-o", (dir_.Path() / "no" / "such" / "x.bin").string()}),
                  "cannot create the file");
}

}  // namespace
}  // namespace ktrb::cli
