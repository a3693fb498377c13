// ktrb583-cli ports, run in-process over a fake sysfs tree.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "cli/JsonReader.h"
#include "support/Environment.h"
#include "support/FakeSysfs.h"
#include "support/ScratchDir.h"

namespace ktrb {
namespace {

using test::FakeSysfs;
using test::ScopedEnv;
using test::ScratchDir;

class PortsCommand : public ::testing::Test {
protected:
    PortsCommand() {
        sysfs.legacy8250("ttyS0", "4");
        sysfs.legacy8250("ttyS1", "0");  // an empty slot
        sysfs.pciSerial("ttyS4", "0000:00:16.3", true);
        sysfs.usbSerial("ttyUSB0", "1-2", "ftdi_sio", "ftdi_sio");
        sysfs.usbAcm("ttyACM0", "1-1");
        sysfs.usbSerial("ttyUSB1", "1-3", "option", "option1", 2);
    }

    int run(std::vector<const char*> args) {
        args.insert(args.begin(), "ktrb583-cli");
        return cli::RunCli(static_cast<int>(args.size()), args.data(), out, err);
    }

    ScratchDir scratch;
    FakeSysfs sysfs{scratch.path() / "sys"};
    ScopedEnv sysfsEnv{"KTRB583_SYSFS_ROOT", sysfs.root().string()};
    ScopedEnv devEnv{"KTRB583_DEV_ROOT", "/dev"};
    ScopedEnv procEnv{"KTRB583_PROC_ROOT", (scratch.path() / "proc").string()};  // no console of this machine
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(PortsCommand, PrintsOneLinePerPortInDialogOrder) {
    EXPECT_EQ(run({"ports"}), 0);
    EXPECT_EQ(out.str(),
              "COM1   [/dev/ttyS0]\n"
              "COM33   (VMQ-42)   [/dev/ttyUSB0]\n"
              "COM65   (VMQ-40)   [/dev/ttyACM0]\n");
    EXPECT_EQ(err.str(), "");
}

TEST_F(PortsCommand, JsonGivesEachPortsFacts) {
    EXPECT_EQ(run({"ports", "--json"}), 0);
    EXPECT_EQ(out.str(),
              "[\n"
              "  {\"number\": 1, \"name\": \"COM1\", \"cableKind\": null, \"devicePath\": \"/dev/ttyS0\", "
              "\"driver\": \"serial8250\"},\n"
              "  {\"number\": 33, \"name\": \"COM33\", \"cableKind\": \"VMQ-42\", \"devicePath\": \"/dev/ttyUSB0\", "
              "\"driver\": \"ftdi_sio\"},\n"
              "  {\"number\": 65, \"name\": \"COM65\", \"cableKind\": \"VMQ-40\", \"devicePath\": \"/dev/ttyACM0\", "
              "\"driver\": \"cdc_acm\"}\n"
              "]\n");
}

TEST_F(PortsCommand, NoPortsIsNoFailure) {
    ScopedEnv empty{"KTRB583_SYSFS_ROOT", (scratch.path() / "none").string()};
    EXPECT_EQ(run({"ports"}), 0);
    EXPECT_EQ(out.str(), "");
    out.str("");
    EXPECT_EQ(run({"ports", "--json"}), 0);
    EXPECT_EQ(out.str(), "[]\n");
}

TEST_F(PortsCommand, JsonEscapesDevicePaths) {
    ScopedEnv odd{"KTRB583_DEV_ROOT", "/tmp/a\"b\\c"};
    EXPECT_EQ(run({"ports", "--json"}), 0);
    EXPECT_NE(out.str().find("\"devicePath\": \"/tmp/a\\\"b\\\\c/ttyS0\""), std::string::npos) << out.str();
}

// Device paths are bytes: control characters and bytes from 0x80 up still
// give a document that every JSON reader takes.
TEST_F(PortsCommand, JsonStaysValidWhateverBytesAPathHolds) {
    ScopedEnv odd{"KTRB583_DEV_ROOT", "/tmp/caf\xE9\x01"};
    EXPECT_EQ(run({"ports", "--json"}), 0);
    const std::optional<test::Json> json = test::Json::Parse(out.str());
    ASSERT_TRUE(json) << out.str();
    EXPECT_EQ((*json)[0]["devicePath"].text, "/tmp/caf\xC3\xA9\x01/ttyS0");  // 0xE9 read as Latin-1
}

}  // namespace
}  // namespace ktrb
