// ktrb583-cli write's output files (--trace, --json): none may destroy an
// input or another output, and the JSON document is never seen empty or
// half written. In-process against the simulated radio.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/Cli.h"
#include "cli/JsonReader.h"
#include "cli/RunTool.h"
#include "support/Firmware.h"
#include "support/ScratchDir.h"

namespace ktrb::cli {
namespace {

namespace fs = std::filesystem;

constexpr int kExitUsage = 2;
constexpr int kExitJsonFailed = 5;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string FileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Names(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class WriteOutputs : public testing::Test {
protected:
    void SetUp() override
    {
        fw_ = test::MakeFirmware(128 * 3 + 5);
        file_ = dir_.Write("QP318_V0003.mot", fw_.text);
    }
    std::string Path(const std::string& name) const { return (dir_.Path() / name).string(); }

    test::ScratchDir dir_;
    test::Firmware fw_;
    std::string file_;
};

struct OutputCase {
    const char* name;
    // The arguments after "write", given the firmware file and the folder.
    std::function<std::vector<std::string>(const std::string& file, const std::string& dir)> args;
    const char* said;
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class OutputUsage : public WriteOutputs, public testing::WithParamInterface<OutputCase> {};

// Each is refused before anything is opened or sent: the firmware file keeps
// its bytes, and no output file appears.
TEST_P(OutputUsage, IsRefusedBeforeAnythingIsOpened)
{
    const std::string dir = dir_.Path().string();
    fs::create_symlink(file_, Path("alias.mot"));
    fs::create_hard_link(file_, Path("hardlink.mot"));
    const std::string copy = dir_.Write("log-sim2.mot", fw_.text);
    const std::vector<std::string> before = Names(dir_.Path());

    std::vector<std::string> args{"write"};
    const std::vector<std::string> rest = GetParam().args(file_, dir);
    args.insert(args.end(), rest.begin(), rest.end());
    const Result r = RunTool(args);
    EXPECT_EQ(r.code, kExitUsage) << r.err;
    EXPECT_TRUE(Has(r.err, GetParam().said)) << r.err;
    EXPECT_FALSE(Has(r.out, "Now writing")) << r.out;
    EXPECT_EQ(FileText(file_), fw_.text);
    EXPECT_EQ(FileText(copy), fw_.text);
    EXPECT_EQ(Names(dir_.Path()), before);
}

using Args = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputUsage,
    testing::Values(OutputCase{"TraceOntoTheFirmware",
                               [](const std::string& f, const std::string&) {
                                   return Args{f, "--simulate", "--trace", f};
                               },
                               "--trace: "},
                    OutputCase{"TraceThroughDot",
                               [](const std::string& f, const std::string& d) {
                                   return Args{f, "--simulate", "--trace", d + "/./QP318_V0003.mot"};
                               },
                               "is the firmware file"},
                    OutputCase{"TraceThroughASymbolicLink",
                               [](const std::string& f, const std::string& d) {
                                   return Args{f, "--simulate", "--trace", d + "/alias.mot"};
                               },
                               "is the firmware file"},
                    OutputCase{"TraceThroughAHardLink",
                               [](const std::string& f, const std::string& d) {
                                   return Args{f, "--simulate", "--trace", d + "/hardlink.mot"};
                               },
                               "is the firmware file"},
                    OutputCase{"JsonThroughAHardLink",
                               [](const std::string& f, const std::string& d) {
                                   return Args{f, "--simulate", "--json", d + "/hardlink.mot"};
                               },
                               "--json: "},
                    OutputCase{
                        "APortsTraceOntoTheFirmware",
                        [](const std::string&, const std::string& d) {
                            return Args{d + "/log-sim2.mot", "--simulate", "--simulate", "--trace", d + "/log.mot"};
                        },
                        "--trace: "},
                    OutputCase{"TraceAndJsonOneFile",
                               [](const std::string& f, const std::string& d) {
                                   return Args{f, "--simulate", "--json", d + "/out.txt", "--trace", d + "/out.txt"};
                               },
                               "is also the file of --json"},
                    OutputCase{"EmptyJson",
                               [](const std::string& f, const std::string&) {
                                   return Args{f, "--simulate", "--json", ""};
                               },
                               "--json: the file name is empty"},
                    OutputCase{"EmptyTrace",
                               [](const std::string& f, const std::string&) {
                                   return Args{f, "--simulate", "--trace", ""};
                               },
                               "--trace: the file name is empty"}),
    [](const testing::TestParamInfo<OutputCase>& p) { return std::string(p.param.name); });

// Two ports whose names make the same trace file name get one file each.
TEST_F(WriteOutputs, PortsWhoseTraceNamesMeetGetOneFileEach)
{
    const Result r = RunTool({"write", file_, "--port", "/nonexistent-ktrb/ttyUSB0", "--port",
                              "/nonexistent-ktrb_ttyUSB0", "--trace", Path("t.txt")});
    EXPECT_EQ(r.code, 4) << r.err;
    EXPECT_TRUE(fs::exists(Path("t-nonexistent-ktrb_ttyUSB0.txt")));
    EXPECT_TRUE(fs::exists(Path("t-nonexistent-ktrb_ttyUSB0-2.txt")));
}

// Runs the CLI in-process with an output stream that calls `act` once a
// text has been written to it.
class ActOnText : public std::stringbuf {
public:
    ActOnText(std::string text, std::function<void()> act) : text_(std::move(text)), act_(std::move(act)) {}

protected:
    int sync() override
    {
        if (act_ && str().find(text_) != std::string::npos) {
            act_();
            act_ = nullptr;
        }
        return std::stringbuf::sync();
    }

private:
    std::string text_;
    std::function<void()> act_;
};

int RunWithOutput(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    std::vector<const char*> argv{"ktrb583-cli"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::istringstream in;
    return RunCli(static_cast<int>(argv.size()), argv.data(), in, out, err);
}

// During the write the JSON file still holds what it held; at the end it
// holds the whole document, and no temporary file is left beside it.
TEST_F(WriteOutputs, TheJsonFileKeepsItsOldContentUntilTheDocumentIsComplete)
{
    const std::string json = Path("result.json");
    std::ofstream(json) << "old\n";
    std::string during;
    ActOnText buffer("Now writing...", [&] { during = FileText(json); });
    std::ostream out(&buffer);
    std::ostringstream err;
    EXPECT_EQ(RunWithOutput({"write", file_, "--simulate", "--json", json}, out, err), 0) << err.str();
    EXPECT_EQ(during, "old\n");
    const std::optional<test::Json> document = test::Json::Parse(FileText(json));
    ASSERT_TRUE(document) << FileText(json);
    EXPECT_EQ((*document)["radios"][0]["outcome"].text, "written");
    EXPECT_EQ(Names(dir_.Path()), (std::vector<std::string>{"QP318_V0003.mot", "result.json"}));
}

// A name that leads to no regular file is written as it is, never replaced:
// a pipe gets the document; a symbolic link stays, and its file gets it.
TEST_F(WriteOutputs, APipeOrALinkIsWrittenAndStays)
{
    const std::string fifo = Path("result.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string piped;
    std::thread reader([&] { piped = FileText(fifo); });
    const Result r = RunTool({"write", file_, "--simulate", "--json", fifo});
    reader.join();
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(test::Json::Parse(piped)) << piped;
    EXPECT_TRUE(fs::is_fifo(fifo));

    fs::create_directory(Path("results"));
    const std::string target = Path("results/last.json");
    std::ofstream(target) << "old\n";
    fs::create_symlink(target, Path("link.json"));
    const Result linked = RunTool({"write", file_, "--simulate", "--json", Path("link.json")});
    EXPECT_EQ(linked.code, 0) << linked.err;
    EXPECT_TRUE(fs::is_symlink(Path("link.json")));
    EXPECT_TRUE(test::Json::Parse(FileText(target))) << FileText(target);
}

// A good write whose JSON document cannot be written at the end (a full
// disk) exits neither 0 nor 2 (nothing sent), but 5, and says so.
TEST_F(WriteOutputs, ADocumentThatCannotBeWrittenAfterAGoodWriteExits5)
{
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const Result r = RunTool({"write", file_, "--simulate", "--json", "/dev/full"});
    EXPECT_EQ(r.code, kExitJsonFailed) << r.err;
    EXPECT_TRUE(Has(r.out, "The sums match.")) << r.out;
    EXPECT_TRUE(Has(r.err, "/dev/full: cannot write: No space left on device")) << r.err;
    EXPECT_TRUE(Has(r.err, "the JSON document was not written")) << r.err;
}

}  // namespace
}  // namespace ktrb::cli
