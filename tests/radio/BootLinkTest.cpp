// Opening, closing and probing the boot link through the real driver, on a
// pty with the test as the radio: the line the far end sees.

#include "radio/BootLink.h"

#include <gtest/gtest.h>

#include <ostream>

#include "radio/PollingHost.h"
#include "serial/TCRsDrv.h"
#include "support/posix/PtyPeer.h"

namespace ktrb {
namespace {

using test::PtyPeer;
using test::TempDevRoot;

constexpr std::int32_t kPort = 33;  // ttyUSB0 under the test's device root

// A radio stand-in behind COM33 and one writer's state.
class LinkFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        peer_.LinkAs(root_.Node("ttyUSB0"));
        state_.ComPortNo = kPort;
    }

    TempDevRoot root_;
    PtyPeer peer_;
    ProgramState state_;
};

// --- Opening, closing, probing --------------------------------------------------

class BootLinkOpenTest : public LinkFixture {
protected:
    PollingHost host_{state_};
    BootLink link_{state_, host_, SystemPortFactory()};
};

TEST_F(BootLinkOpenTest, OpenBootLinkRunsTheLineAtTheRateWithOneStopBit)
{
    ASSERT_TRUE(link_.OpenBootLink(9600)) << link_.LastOpenError();
    ASSERT_NE(link_.RsDrv(), nullptr);
    EXPECT_TRUE(link_.RsDrv()->IsOpen());
    EXPECT_EQ(state_.LinkPortName, "COM33");
    const termios tio = peer_.SlaveSettings();
    EXPECT_EQ(cfgetospeed(&tio), speed_t{B9600});
    EXPECT_EQ(tio.c_cflag & CSTOPB, tcflag_t{0});
    EXPECT_EQ(tio.c_cflag & CSIZE, tcflag_t{CS8});

    link_.CloseBootLink();
    EXPECT_EQ(link_.RsDrv(), nullptr);
    link_.CloseBootLink();  // closing no link does nothing
    TCRsDrv next;
    EXPECT_EQ(next.Open("COM33"), 0) << "the closed link still holds the port";
}

TEST_F(BootLinkOpenTest, ReopeningAtAnotherRateReplacesTheLink)
{
    ASSERT_TRUE(link_.OpenBootLink(9600));
    ASSERT_TRUE(link_.OpenBootLink(38400)) << link_.LastOpenError();
    const termios tio = peer_.SlaveSettings();
    EXPECT_EQ(cfgetospeed(&tio), speed_t{B38400});
}

TEST_F(BootLinkOpenTest, APortHeldElsewhereLeavesNoLink)
{
    TCRsDrv holder;
    ASSERT_EQ(holder.Open("COM33"), 0);
    EXPECT_FALSE(link_.OpenBootLink(9600));
    EXPECT_EQ(link_.RsDrv(), nullptr);
    EXPECT_EQ(state_.LinkPortName, "COM33");
    EXPECT_EQ(link_.LastOpenError().rfind("Port Open Error: ", 0), 0u) << link_.LastOpenError();
}

TEST_F(BootLinkOpenTest, LinkPortNameNamesTheNumberEvenWhenNothingIsThere)
{
    state_.ComPortNo = 12;
    EXPECT_FALSE(link_.OpenBootLink(9600));
    EXPECT_EQ(state_.LinkPortName, "COM12");
    EXPECT_EQ(link_.RsDrv(), nullptr);
}

TEST_F(BootLinkOpenTest, APortOverrideIsOpenedAndNamedInstead)
{
    state_.ComPortNo = 12;
    link_.SetPortOverride(peer_.SlavePath());
    ASSERT_TRUE(link_.OpenBootLink(9600)) << link_.LastOpenError();
    EXPECT_EQ(state_.LinkPortName, peer_.SlavePath());
}

TEST_F(BootLinkOpenTest, DestroyingTheLinkReleasesThePort)
{
    {
        BootLink other(state_, host_, SystemPortFactory());
        ASSERT_TRUE(other.OpenBootLink(9600));
    }
    TCRsDrv next;
    EXPECT_EQ(next.Open("COM33"), 0);
}

struct ProbeCase {
    const char* label;
    std::int32_t port;
    bool expected;
};
void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.label; }

class ProbePortTest : public BootLinkOpenTest, public ::testing::WithParamInterface<ProbeCase> {};

// A probe names the port it tried, leaves no link either way, and leaves a
// port that answered free for the next one.
TEST_P(ProbePortTest, AnswersWhetherThePortOpensAndLeavesNoLink)
{
    const ProbeCase& c = GetParam();
    EXPECT_EQ(link_.ProbePort(c.port), c.expected);
    EXPECT_EQ(state_.LinkPortName, "COM" + std::to_string(c.port));
    EXPECT_EQ(link_.RsDrv(), nullptr);
    TCRsDrv next;
    EXPECT_EQ(next.Open("COM33"), 0) << "the probe left the port held";
}

INSTANTIATE_TEST_SUITE_P(Ports, ProbePortTest,
                         ::testing::Values(ProbeCase{"Missing", 7, false}, ProbeCase{"Free", kPort, true}),
                         [](const auto& param) { return std::string(param.param.label); });

TEST_F(BootLinkOpenTest, TheProbeOpensAt4800WithTwoStopBits)
{
    ASSERT_TRUE(link_.ProbePort(kPort));
    const termios tio = peer_.SlaveSettings();  // the slave keeps what the probe set
    EXPECT_EQ(cfgetospeed(&tio), speed_t{B4800});
    EXPECT_NE(tio.c_cflag & CSTOPB, tcflag_t{0});
}

}  // namespace
}  // namespace ktrb
