// ktrb583-cli ports, run in-process over a fake sysfs tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

// Each test gets six sysfs port entries built here, and the CLI's sysfs, device and proc roots are
// pointed at the scratch tree through environment variables, so every Run sees only this tree.
class PortsCommand : public ::testing::Test {
protected:
    PortsCommand()
    {
        sysfs_.Legacy8250("ttyS0", "4");
        sysfs_.Legacy8250("ttyS1", "0");  // an empty slot
        sysfs_.PciSerial("ttyS4", "0000:00:16.3", true);
        sysfs_.UsbSerial("ttyUSB0", "1-2", "ftdi_sio", "ftdi_sio");
        sysfs_.LatencyTimer("ttyUSB0", "16");
        sysfs_.UsbAcm("ttyACM0", "1-1");
        sysfs_.UsbSerial("ttyUSB1", "1-3", "option", "option1", 2);
    }

    // Prepends the program name as argv[0] and runs the CLI in this process; out_ and err_ are
    // never cleared here, so successive runs append to them.
    int Run(std::vector<const char*> args)
    {
        args.insert(args.begin(), "ktrb583-cli");
        return cli::RunCli(static_cast<int>(args.size()), args.data(), out_, err_);
    }

    // Members are initialised in declaration order: scratch_ must exist before sysfs_ takes its
    // path, and sysfs_ before sysfsEnv_ reads its root.
    ScratchDir scratch_;
    FakeSysfs sysfs_{scratch_.Path() / "sys"};
    ScopedEnv sysfsEnv_{"KTRB583_SYSFS_ROOT", sysfs_.Root().string()};
    // With the device root at /dev the listed paths read /dev/ttyS0 and so on; the JSON escaping
    // tests override it.
    ScopedEnv devEnv_{"KTRB583_DEV_ROOT", "/dev"};
    // The fixture never creates this folder, so no consoles file is there to leave a port out.
    ScopedEnv procEnv_{"KTRB583_PROC_ROOT", (scratch_.Path() / "proc").string()};  // no console of this machine
    std::ostringstream out_;
    std::ostringstream err_;
};

// The dialog's entries, and the latency timer of an adapter that has one.
TEST_F(PortsCommand, PrintsOneLinePerPortInDialogOrder)
{
    // Of the six ports built in the constructor three are expected: ttyS1, ttyS4 and ttyUSB1 give
    // no line.
    EXPECT_EQ(Run({"ports"}), 0);
    EXPECT_EQ(out_.str(), "COM1   [/dev/ttyS0]\n"
                          "COM33   (VMQ-42)   [/dev/ttyUSB0]   latency 16 ms\n"
                          "COM65   (VMQ-40)   [/dev/ttyACM0]\n");
    EXPECT_EQ(err_.str(), "");
}

TEST_F(PortsCommand, JsonGivesEachPortsFacts)
{
    EXPECT_EQ(Run({"ports", "--json"}), 0);
    // A port without a cable kind or latency timer gets JSON null, not a missing key; the ACM
    // port's driver reads cdc_acm although UsbAcm was given no driver name.
    EXPECT_EQ(out_.str(),
              "[\n"
              "  {\"number\": 1, \"name\": \"COM1\", \"cableKind\": null, \"devicePath\": \"/dev/ttyS0\", "
              "\"driver\": \"serial8250\", \"latencyMs\": null},\n"
              "  {\"number\": 33, \"name\": \"COM33\", \"cableKind\": \"VMQ-42\", \"devicePath\": \"/dev/ttyUSB0\", "
              "\"driver\": \"ftdi_sio\", \"latencyMs\": 16},\n"
              "  {\"number\": 65, \"name\": \"COM65\", \"cableKind\": \"VMQ-40\", \"devicePath\": \"/dev/ttyACM0\", "
              "\"driver\": \"cdc_acm\", \"latencyMs\": null}\n"
              "]\n");
}

// Nothing to list is no failure, but it is said on stderr; and why, when
// the kernel's console was left out.
TEST_F(PortsCommand, NoPortsIsNoFailureButIsSaid)
{
    ScopedEnv empty{"KTRB583_SYSFS_ROOT", (scratch_.Path() / "none").string()};
    EXPECT_EQ(Run({"ports"}), 0);
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(err_.str(), "ktrb583-cli: no serial port is listed\n");
    // Cleared because Run appends to the same stream.
    out_.str("");
    EXPECT_EQ(Run({"ports", "--json"}), 0);
    EXPECT_EQ(out_.str(), "[]\n");

    ScratchDir machine;
    FakeSysfs onlyConsole{machine.Path() / "sys"};
    onlyConsole.Legacy8250("ttyS0", "4");
    std::filesystem::create_directories(machine.Path() / "proc");
    // A consoles file naming ttyS0, the only port of this second tree, so that port is left out as
    // the kernel's console and the message gives the reason.
    std::ofstream(machine.Path() / "proc" / "consoles") << "ttyS0                -W- (EC p a)    4:64\n";
    ScopedEnv sysfs{"KTRB583_SYSFS_ROOT", onlyConsole.Root().string()};
    ScopedEnv proc{"KTRB583_PROC_ROOT", (machine.Path() / "proc").string()};
    err_.str("");
    out_.str("");
    EXPECT_EQ(Run({"ports"}), 0);
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(err_.str(), "ktrb583-cli: no serial port is listed (left out: COM1 (/dev/ttyS0) is the kernel's "
                          "console; name it with --port and its device path to use it anyway)\n");
}

TEST_F(PortsCommand, JsonEscapesDevicePaths)
{
    // A device root holding a double quote and a backslash; the expected text shows both escaped
    // inside the JSON string.
    ScopedEnv odd{"KTRB583_DEV_ROOT", "/tmp/a\"b\\c"};
    EXPECT_EQ(Run({"ports", "--json"}), 0);
    EXPECT_NE(out_.str().find("\"devicePath\": \"/tmp/a\\\"b\\\\c/ttyS0\""), std::string::npos) << out_.str();
}

// Device paths are bytes: control characters and bytes from 0x80 up still
// give a document that every JSON reader takes.
TEST_F(PortsCommand, JsonStaysValidWhateverBytesAPathHolds)
{
    // 0xE9 alone is not valid UTF-8 and 0x01 is a control character, which JSON allows in a string
    // only escaped; the document must still parse.
    ScopedEnv odd{"KTRB583_DEV_ROOT", "/tmp/caf\xE9\x01"};
    EXPECT_EQ(Run({"ports", "--json"}), 0);
    const std::optional<test::Json> json = test::Json::Parse(out_.str());
    ASSERT_TRUE(json) << out_.str();
    // The parsed text gets 0xE9 back as its two-byte UTF-8 form C3 A9 and 0x01 unchanged, followed
    // by the device name.
    EXPECT_EQ((*json)[0]["devicePath"].text, "/tmp/caf\xC3\xA9\x01/ttyS0");  // 0xE9 read as Latin-1
}

}  // namespace
}  // namespace ktrb
