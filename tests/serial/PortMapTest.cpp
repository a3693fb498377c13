/*
 * Tests the table between COM numbers and device nodes. The numbers run from 1 to 160 in five
 * blocks of 32: ttyS, ttyUSB, ttyACM, ttyAMA and rfcomm, each counting from 0. The tests also
 * cover the device root, taken from KTRB583_DEV_ROOT or else /dev, and ResolvePortName, which maps
 * COM names through the table and keeps absolute paths as they are.
 */
#include "serial/PortMap.h"

#include <gtest/gtest.h>

#include <ostream>

#include "support/posix/PtyPeer.h"

namespace ktrb {
namespace {

struct MapCase {
    std::int32_t number;
    const char* node;
};

// Gives each parameterized case a readable name, e.g. "COM33_ttyUSB0".
void PrintTo(const MapCase& c, std::ostream* os) { *os << "COM" << c.number << "_" << c.node; }

class PortMapTableTest : public ::testing::TestWithParam<MapCase> {};

// The first and last number of every block, both ways.
TEST_P(PortMapTableTest, NumberAndNodeMapBothWays)
{
    const MapCase& c = GetParam();
    EXPECT_EQ(PortNodeName(c.number), std::optional<std::string>(c.node));
    EXPECT_EQ(PortNumberOfNode(c.node), std::optional<std::int32_t>(c.number));
}

// Within a block, the node index is the number minus the block's first number: 67 is 65 + 2, so
// ttyACM2, and 36 is 33 + 3, so ttyUSB3.
INSTANTIATE_TEST_SUITE_P(Blocks, PortMapTableTest,
                         ::testing::Values(MapCase{1, "ttyS0"}, MapCase{32, "ttyS31"}, MapCase{33, "ttyUSB0"},
                                           MapCase{64, "ttyUSB31"}, MapCase{65, "ttyACM0"}, MapCase{96, "ttyACM31"},
                                           MapCase{97, "ttyAMA0"}, MapCase{128, "ttyAMA31"}, MapCase{129, "rfcomm0"},
                                           MapCase{160, "rfcomm31"}));

TEST(PortMapTest, EveryNumberComesBackFromItsNode)
{
    for (std::int32_t number = kFirstPortNumber; number <= kLastPortNumber; ++number) {
        const auto node = PortNodeName(number);
        ASSERT_TRUE(node) << number;
        EXPECT_EQ(PortNumberOfNode(*node), number) << *node;
    }
}

TEST(PortMapTest, NumbersOutsideTheTableMapToNothing)
{
    // 0 and 161 lie just outside the range 1 to 160.
    for (std::int32_t number : {-1, 0, 161, 1000}) {
        EXPECT_FALSE(PortNodeName(number)) << number;
        EXPECT_FALSE(PortDevicePath(number)) << number;
    }
}

TEST(PortMapTest, NodesOutsideTheTableMapToNothing)
{
    // A node must match exactly: no leading zero, sign, missing or trailing characters, lowercase,
    // or index past 31 in a block ("ttyS32", "rfcomm100").
    for (const char* node : {"ttyS32", "ttyUSB", "ttyUSB01", "ttyUSB-1", "ttyUSB1x", "tty0", "ttyXRUSB0", "pts/3",
                             "ttyusb0", "", "rfcomm100"}) {
        EXPECT_FALSE(PortNumberOfNode(node)) << node;
    }
}

TEST(PortMapTest, DeviceRootComesFromTheEnvironment)
{
    {
        // Inside this block the root is the TempDevRoot's path. A path counts only when it names a
        // node directly in that root, not in /dev and not in a subfolder.
        test::TempDevRoot root;
        EXPECT_EQ(DeviceRoot(), root.Path());
        EXPECT_EQ(PortDevicePath(33), root.Path() + "/ttyUSB0");
        EXPECT_EQ(PortNumberOfDevicePath(root.Path() + "/ttyACM2"), 67);
        EXPECT_FALSE(PortNumberOfDevicePath("/dev/ttyACM2"));
        EXPECT_FALSE(PortNumberOfDevicePath(root.Path() + "/sub/ttyACM2"));
    }
    // With the variable unset, the root falls back to /dev.
    unsetenv("KTRB583_DEV_ROOT");
    EXPECT_EQ(DeviceRoot(), "/dev");
    EXPECT_EQ(PortDevicePath(1), "/dev/ttyS0");
    EXPECT_EQ(PortNumberOfDevicePath("/dev/ttyUSB3"), 36);
}

struct NameCase {
    const char* name;
    std::optional<std::string> resolved;  // relative to /dev
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class ResolvePortNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ResolvePortNameTest, ComNamesGoThroughTheTablePathsStayAsTheyAre)
{
    // Unset, so every case resolves against /dev whatever an earlier test left.
    unsetenv("KTRB583_DEV_ROOT");
    EXPECT_EQ(ResolvePortName(GetParam().name), GetParam().resolved) << GetParam().name;
}

// A COM name needs a decimal without leading zeros ("COM03" fails) and nothing around it. A path
// starting with "/" is kept unchanged, while a bare node name is rejected.
INSTANTIATE_TEST_SUITE_P(Names, ResolvePortNameTest,
                         ::testing::Values(NameCase{"COM1", "/dev/ttyS0"}, NameCase{"COM33", "/dev/ttyUSB0"},
                                           NameCase{"COM160", "/dev/rfcomm31"}, NameCase{"COM161", std::nullopt},
                                           NameCase{"COM0", std::nullopt}, NameCase{"COM03", std::nullopt},
                                           NameCase{"com3", std::nullopt}, NameCase{"COM", std::nullopt},
                                           NameCase{"COM-3", std::nullopt}, NameCase{"COM3 ", std::nullopt},
                                           NameCase{"COM000000001", std::nullopt},  // 12 characters
                                           NameCase{"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
                                                    "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"},
                                           NameCase{"ttyUSB0", std::nullopt}, NameCase{"", std::nullopt}));

}  // namespace
}  // namespace ktrb
