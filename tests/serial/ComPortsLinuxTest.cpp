// Port discovery over fake sysfs trees, old (before 6.5) and new kernel layouts.
#include "serial/ComPorts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <optional>

#include "serial/Settings.h"
#include "support/Environment.h"
#include "support/FakeSysfs.h"
#include "support/ScratchDir.h"

namespace ktrb {
namespace {

using test::FakeSysfs;
using test::ScopedEnv;
using test::ScratchDir;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test gets its own scratch tree, and the environment variables point sysfs, /dev and /proc
// lookups into it. Members are built in declaration order, so the scratch path exists before the
// fake sysfs and the variables use it.
class ComPortsLinux : public ::testing::Test {
protected:
    ScratchDir scratch_;
    FakeSysfs sysfs_{scratch_.Path() / "sys"};
    std::string devRoot_ = (scratch_.Path() / "dev").string();
    ScopedEnv sysfsEnv_{"KTRB583_SYSFS_ROOT", sysfs_.Root().string()};
    ScopedEnv devEnv_{"KTRB583_DEV_ROOT", devRoot_};
    // The machine's own consoles (often ttyS0) must not leak into the fake tree.
    std::filesystem::path procRoot_ = scratch_.Path() / "proc";
    ScopedEnv procEnv_{"KTRB583_PROC_ROOT", procRoot_.string()};

    std::vector<std::string> List()
    {
        // Seeded with a stale entry; the exact-list expectations then also show that ListComPorts
        // replaces the vector's contents rather than appending.
        std::vector<std::string> entries{"left over"};
        ListComPorts(entries);
        return entries;
    }
    // Builds the listing's text the same way: port name, kind suffix, three spaces and the device
    // node under the fake /dev in brackets.
    std::string Entry(const std::string& com, const std::string& suffix, const std::string& node)
    {
        return com + suffix + "   [" + devRoot_ + "/" + node + "]";
    }
};

TEST_F(ComPortsLinux, NoTtyClassGivesAnEmptyList)
{
    // A second variable scope points sysfs at a path that does not exist; with no tty class to
    // walk, the list must come out empty rather than fail.
    ScopedEnv missing{"KTRB583_SYSFS_ROOT", (scratch_.Path() / "nowhere").string()};
    EXPECT_THAT(List(), IsEmpty());
}

// A typical PC of an older kernel: four 8250 slots of which two have a UART,
// an FTDI cable, a CDC-ACM cable, a WWAN modem, a PCI serial card, and ttys
// that belong to no family or have no device.
TEST_F(ComPortsLinux, OldLayoutKeepsRealPortsWithTheirCableKinds)
{
    // ttyS2 and ttyS3 get 0 and are not listed, as slots without a UART; ttyS0, ttyS1 and ttyS9
    // get 4 and are kept.
    sysfs_.Legacy8250("ttyS0", "4");
    sysfs_.Legacy8250("ttyS1", "4");
    sysfs_.Legacy8250("ttyS2", "0");
    sysfs_.Legacy8250("ttyS3", "0");
    sysfs_.Legacy8250("ttyS9", "4");
    // The PCI serial port appears nowhere in the expected list, and ttyS40 also lies outside the
    // block that the 8250 family maps to COM ports.
    sysfs_.PciSerial("ttyS4", "0000:00:16.3", false);
    sysfs_.UsbSerial("ttyUSB0", "1-2", "ftdi_sio", "ftdi_sio");
    sysfs_.UsbAcm("ttyACM0", "1-1");
    sysfs_.UsbSerial("ttyUSB1", "1-3", "option", "option1", 2);
    sysfs_.UsbSerial("ttyUSB2", "1-4", "pl2303", "pl2303");
    sysfs_.Tty("tty0", "");
    sysfs_.Tty("console", "");
    sysfs_.Tty("rfcomm0", "");
    sysfs_.Tty("ttyS40", "platform/serial8250");  // beyond the family's block

    // The mapping shows in the numbers: ttyS9 becomes COM10, ttyUSB0 COM33 and ttyUSB2 COM35
    // (ttyUSBn is COM33+n), ttyACM0 COM65. The modem on ttyUSB1 (COM34) is dropped but keeps its
    // number, and the list comes sorted by number, not by setup order.
    EXPECT_THAT(List(), ElementsAre(Entry("COM1", "", "ttyS0"), Entry("COM2", "", "ttyS1"), Entry("COM10", "", "ttyS9"),
                                    Entry("COM33", "   (VMQ-42)", "ttyUSB0"), Entry("COM35", "", "ttyUSB2"),
                                    Entry("COM65", "   (VMQ-40)", "ttyACM0")));
}

TEST_F(ComPortsLinux, NewLayoutWalksPastTheSerialBaseDevices)
{
    // The new layout places a serial base device between the tty and its hardware; the listing
    // must walk past it, and must still drop the empty slot and the PCI port.
    sysfs_.Modern8250("ttyS0", 0, "4");
    sysfs_.Modern8250("ttyS1", 1, "0");
    sysfs_.PciSerial("ttyS4", "0000:00:16.3", true);
    sysfs_.UsbAcm("ttyACM1", "1-5");

    // ttyACM1 maps to COM66, one past ttyACM0's COM65.
    EXPECT_THAT(List(), ElementsAre(Entry("COM1", "", "ttyS0"), Entry("COM66", "   (VMQ-40)", "ttyACM1")));
}

TEST_F(ComPortsLinux, EntriesCarryNumberCableKindPathAndDriver)
{
    sysfs_.UsbSerial("ttyUSB0", "1-2", "ftdi_sio", "ftdi_sio");
    sysfs_.Modern8250("ttyS0", 0, "4");

    // The structured entries behind the texts, sorted by number: ttyS0 reports the serial8250
    // driver, and the device path is the node under the fake /dev.
    const std::vector<ComPortEntry> entries = ListComPortEntries();
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_EQ(entries[0].number, 1);
    EXPECT_EQ(entries[0].cableKind, CableKind::None);
    EXPECT_EQ(entries[0].driver, "serial8250");
    EXPECT_EQ(entries[1].number, 33);
    EXPECT_EQ(entries[1].text, Entry("COM33", "   (VMQ-42)", "ttyUSB0"));
    EXPECT_EQ(entries[1].cableKind, CableKind::Vmq42);
    EXPECT_EQ(entries[1].devicePath, devRoot_ + "/ttyUSB0");
    EXPECT_EQ(entries[1].driver, "ftdi_sio");
}

TEST_F(ComPortsLinux, ModemDriversAreLeftOut)
{
    sysfs_.UsbSerial("ttyUSB0", "1-2", "option", "option1");
    sysfs_.UsbSerial("ttyUSB1", "1-3", "qcserial", "qcserial");
    sysfs_.UsbSerial("ttyUSB2", "1-4", "sierra", "sierra");
    sysfs_.UsbSerial("ttyUSB3", "1-6", "ftdi_sio", "ftdi_sio");

    // The option, qcserial and sierra ports are all dropped, while the FTDI adapter on ttyUSB3
    // keeps COM36.
    EXPECT_THAT(List(), ElementsAre(Entry("COM36", "   (VMQ-42)", "ttyUSB3")));
}

TEST_F(ComPortsLinux, TheSearchesNameThePciDeviceAndTheModemPort)
{
    sysfs_.PciSerial("ttyS4", "0000:00:16.3", true);
    sysfs_.UsbSerial("ttyUSB1", "1-3", "option", "option1", 2);
    sysfs_.UsbSerial("ttyUSB0", "1-2", "ftdi_sio", "ftdi_sio");
    const std::string root = sysfs_.Root().string();

    // The PCI card behind ttyS4 answers to COM5 with its PCI address as the name, and the modem at
    // ttyUSB1 answers to COM34; both count as excluded, while a listed cable port, an unknown
    // number or a non-COM name do not.
    EXPECT_EQ(FindPciFriendlyName(root, "COM5"), "0000:00:16.3");
    EXPECT_EQ(FindPciFriendlyName(root, "COM33"), "");
    EXPECT_EQ(FindModemPortName(root, "COM34"), "COM34");
    EXPECT_EQ(FindModemPortName(root, "COM33"), "");
    EXPECT_TRUE(IsExcludedPort("COM5"));
    EXPECT_TRUE(IsExcludedPort("COM34"));
    EXPECT_FALSE(IsExcludedPort("COM33"));
    EXPECT_FALSE(IsExcludedPort("COM7"));  // absent
    EXPECT_FALSE(IsExcludedPort("LPT1"));
}

// The kernel's console (ttyS0 on most virtual machines) is never offered,
// whether sysfs or /proc/consoles names it.
TEST_F(ComPortsLinux, TheKernelConsoleIsLeftOut)
{
    struct Case {
        const char* label;
        std::optional<std::string> active;        // class/tty/console/active
        std::optional<std::string> procConsoles;  // /proc/consoles
        std::vector<std::string> listed;
    };
    const std::string com1 = Entry("COM1", "", "ttyS0");
    const std::string com2 = Entry("COM2", "", "ttyS1");
    const std::string com33 = Entry("COM33", "   (VMQ-42)", "ttyUSB0");
    // The sysfs active file lists names separated by spaces, and each /proc/consoles line starts
    // with a device name. A serial name from either source removes that port, while a virtual
    // console such as tty0 removes nothing.
    const Case cases[] = {
        {"no console anywhere", std::nullopt, std::nullopt, {com1, com2, com33}},
        {"sysfs names ttyS0", "tty0 ttyS0", std::nullopt, {com2, com33}},
        {"only /proc names ttyS1", std::nullopt, "ttyS1                -W- (EC  p a)    4:65\n", {com1, com33}},
        {"a console on the cable's port", "ttyUSB0", "", {com1, com2}},
        {"each names one",
         "ttyS0",
         "tty0                 -WU (E  p  )    4:1\nttyS1                -W- (E     )    4:65\n",
         {com33}},
        {"a virtual console only", "tty0", "tty0                 -WU (EC p  )    4:1\n", {com1, com2, com33}},
    };
    sysfs_.Legacy8250("ttyS0", "4");
    sysfs_.Legacy8250("ttyS1", "4");
    sysfs_.UsbSerial("ttyUSB0", "1-2", "ftdi_sio", "ftdi_sio");
    for (const Case& c : cases) {
        // Clearing both sources first keeps one case's console from carrying into the next.
        std::filesystem::remove_all(sysfs_.Root() / "class" / "tty" / "console");
        std::filesystem::remove_all(procRoot_);
        if (c.active) sysfs_.ActiveConsoles(*c.active);
        if (c.procConsoles) FakeSysfs::Write(procRoot_ / "consoles", *c.procConsoles);
        EXPECT_EQ(List(), c.listed) << c.label;
    }
}

// The first-run probe takes its ports from the list: cable kinds first, then
// COM1 to COM10 as far as they are listed; never the console, never a port
// that is not listed.
TEST_F(ComPortsLinux, TheStartupProbeTriesListedPortsCableKindsFirst)
{
    sysfs_.ActiveConsoles("ttyS0");
    // ttyS12 maps to COM13, past COM10, so it never enters the probe. ttyS0 is the console and
    // ttyS2 an empty slot, which leaves COM2 and COM4 as plain candidates after the cables COM33
    // and COM65. The pl2303 port COM35 has no cable kind and lies outside 1 to 10.
    for (const char* name : {"ttyS0", "ttyS1", "ttyS3", "ttyS12"}) sysfs_.Legacy8250(name, "4");
    sysfs_.Legacy8250("ttyS2", "0");  // an empty slot
    sysfs_.UsbSerial("ttyUSB2", "1-4", "pl2303", "pl2303");
    sysfs_.UsbAcm("ttyACM0", "1-1");
    sysfs_.UsbSerial("ttyUSB0", "1-2", "ftdi_sio", "ftdi_sio");

    EXPECT_THAT(StartupProbePorts(), ElementsAre(33, 65, 2, 4));

    ScratchDir work;
    ProgramState state;
    // The settings file name points into a scratch directory of its own.
    state.SettingsFileName = (work.Path() / "KTRB583.ini").string();
    std::vector<std::int32_t> probed;
    // The prober answers only for COM4, so the selection must try ports in probe order, stop at
    // the first that answers and name it in the label.
    const std::string label = SelectStartupPort(state, [&probed](std::int32_t n) {
        probed.push_back(n);
        return n == 4;
    });
    EXPECT_THAT(probed, ElementsAre(33, 65, 2, 4));
    EXPECT_EQ(label, "COM Port:COM4");
}

// Opening a port toggles DTR and RTS, which can reset the radio: listing
// must not even open the device nodes.
TEST_F(ComPortsLinux, ListingOpensNoDeviceNode)
{
    sysfs_.Legacy8250("ttyS0", "4");
    sysfs_.UsbSerial("ttyUSB0", "1-2", "ftdi_sio", "ftdi_sio");
    // Empty files are placed at the node paths so that any open of them shows up as an inotify
    // event.
    FakeSysfs::Write(devRoot_ + "/ttyS0", "");
    FakeSysfs::Write(devRoot_ + "/ttyUSB0", "");
    const int watcher = ::inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watcher, 0);
    // IN_OPEN on the directory reports each open of a file inside it.
    ASSERT_GE(::inotify_add_watch(watcher, devRoot_.c_str(), IN_OPEN), 0);

    EXPECT_EQ(List().size(), 2U);

    char events[4096];
    // With the descriptor non-blocking, a read with no queued events fails at once with -1; any
    // bytes read mean a node was opened.
    EXPECT_EQ(::read(watcher, events, sizeof events), -1) << "a device node was opened";
    ::close(watcher);
}

}  // namespace
}  // namespace ktrb
