// ktrb583-cli write with ports named as people name them: relative device
// paths, numbers beyond the port map, names with control characters; and
// what a port failure reports. In-process against simulated radios on ptys.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli/JsonReader.h"
#include "cli/RunTool.h"
#include "sim/posix/SimulatedRadio.h"
#include "support/Firmware.h"
#include "support/ScratchDir.h"

namespace ktrb::cli {
namespace {

namespace fs = std::filesystem;
using test::Json;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class PortNames : public testing::Test {
protected:
    void SetUp() override
    {
        fw_ = test::MakeFirmware(128 * 2 + 9);
        file_ = dir_.Write("fw.mot", fw_.text);
    }
    // A simulated radio behind the path.
    sim::SimulatedRadio& Radio(const fs::path& path, int sessions = 1)
    {
        sim::SimOptions options;
        options.sessions = sessions;
        radios_.push_back(std::make_unique<sim::SimulatedRadio>(options));
        std::string error;
        EXPECT_TRUE(radios_.back()->Start(path.string(), error)) << error;
        return *radios_.back();
    }

    test::ScratchDir dir_;
    test::Firmware fw_;
    std::string file_;
    std::vector<std::unique_ptr<sim::SimulatedRadio>> radios_;
};

// A relative device path is the working folder's, as for every tool.
TEST_F(PortNames, ARelativeDevicePathIsTheWorkingFoldersOne)
{
    fs::create_directory(dir_.Path() / "dev");
    sim::SimulatedRadio& here = Radio(dir_.Path() / "ttyUSB0", 2);
    sim::SimulatedRadio& below = Radio(dir_.Path() / "dev" / "ttyUSB1");
    test::WorkingDirectory working(dir_.Path());
    const Result r = RunTool({"write", file_, "--port", "./ttyUSB0"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "to ./ttyUSB0 (" + (dir_.Path() / "ttyUSB0").string() + ")")) << r.out;
    EXPECT_TRUE(here.Flash() == fw_.image);
    const Result two = RunTool({"write", file_, "--port", "dev/ttyUSB1", "--port", "./ttyUSB0", "--json", "-"});
    EXPECT_EQ(two.code, 0) << two.err;
    EXPECT_TRUE(below.Flash() == fw_.image);
    const std::optional<Json> json = Json::Parse(two.out);
    ASSERT_TRUE(json) << two.out;
    EXPECT_EQ((*json)["radios"][0]["port"].text, "dev/ttyUSB1");
    EXPECT_EQ((*json)["radios"][0]["device"].text, (dir_.Path() / "dev" / "ttyUSB1").string());
}

// A number the port map has no node for is refused like COM0, before
// anything is opened.
TEST_F(PortNames, ANumberBeyondThePortMapIsAUsageError)
{
    for (const char* port : {"COM161", "com999", "161", "COM0"}) {
        const Result r = RunTool({"write", file_, "--port", port});
        EXPECT_EQ(r.code, 2) << port << r.err;
        EXPECT_TRUE(Has(r.err, "--port: ")) << r.err;
        EXPECT_FALSE(Has(r.out, "Now writing")) << r.out;
    }
    EXPECT_TRUE(
        Has(RunTool({"write", file_, "--port", "COM161"}).err, "COM161 lies beyond the port map (COM1 to COM160"));
}

// Control characters in a port's name are shown escaped in every human
// line: they never split a line or a table row, nor move the cursor.
TEST_F(PortNames, ControlCharactersInANameAreShownEscaped)
{
    const std::string odd = "/nonexistent-ktrb/tty\nX\x1b[2J";
    const std::string shown = "/nonexistent-ktrb/tty\\nX\\x1B[2J";
    for (const std::vector<std::string>& ports :
         {std::vector<std::string>{"--port", odd},
          std::vector<std::string>{"--port", odd, "--port", "/nonexistent-ktrb/b"}}) {
        std::vector<std::string> args{"write", file_};
        args.insert(args.end(), ports.begin(), ports.end());
        const Result r = RunTool(args);
        EXPECT_EQ(r.code, 4) << r.err;
        for (const std::string& text : {r.out, r.err}) {
            EXPECT_FALSE(Has(text, "tty\nX")) << text;
            EXPECT_FALSE(Has(text, "\x1b")) << text;
        }
        EXPECT_TRUE(Has(r.out, shown)) << r.out;
        EXPECT_TRUE(Has(r.err, "cannot open " + shown)) << r.err;
    }
}

// Every port failure carries the system's error number, also a port that
// does not exist at all.
TEST_F(PortNames, APortThatDoesNotExistReportsItsErrorNumber)
{
    const Result r = RunTool({"write", file_, "--port", (dir_.Path() / "ttyUSB9").string(), "--json", "-"});
    EXPECT_EQ(r.code, 4) << r.err;
    const std::optional<Json> json = Json::Parse(r.out);
    ASSERT_TRUE(json) << r.out;
    const Json& failure = (*json)["radios"][0]["failure"];
    EXPECT_EQ(failure["step"].text, "BootHandshake");
    EXPECT_EQ(failure["portCode"].number, ENOENT);
    EXPECT_TRUE(Has(failure["advice"].text, "There is no such port")) << failure["advice"].text;
}

}  // namespace
}  // namespace ktrb::cli
