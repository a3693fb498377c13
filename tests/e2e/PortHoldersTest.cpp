// Other programs on the port during a write, through the real driver on a
// pty: the search for programs that hold the port runs at the opening of
// every attempt, not again at the re-opens within it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "support/Firmware.h"
#include "support/WriteRig.h"
#include "support/posix/HoldingProcess.h"
#include "support/posix/PtyLine.h"

namespace ktrb {
namespace {

constexpr int kReopenPause = 50;  // the pause of the switch to 38400 bit/s

std::string OpenDevice(const std::string& path)
{
    return ::open(path.c_str(), O_RDWR | O_NOCTTY) >= 0 ? path : std::string();
}

// A terminal program that opens the port in the pause of the switch to
// 38400 bit/s is not searched for: the re-open of the port the attempt held
// a moment ago costs no search through every process (a quarter of a second
// with 5,000 processes). The next attempt's handshake searches again.
TEST(PortHolders, TheReopenAt38400DoesNotSearchAgainButTheNextAttemptDoes)
{
    auto line = std::make_unique<test::PtyLine>();
    const std::string device = line->DevicePath();
    test::WriteRig rig(0.2, std::move(line));
    rig.UseFile("fw.mot", test::MakeFirmware(128 * 3).text);
    std::unique_ptr<test::HoldingProcess> minicom;
    rig.host.onSleep = [&](int milliseconds) {
        if (milliseconds == kReopenPause && !minicom) {
            minicom = std::make_unique<test::HoldingProcess>("minicom", [&device] { return OpenDevice(device); });
        }
    };
    sim::SimOptions options;
    options.sessions = 2;
    const std::unique_ptr<sim::Radio> radio = rig.line->StartRadio(options);
    ASSERT_TRUE(radio);

    EXPECT_EQ(rig.Run(), WriteOutcome::Written);
    ASSERT_TRUE(minicom);
    ASSERT_FALSE(minicom->Line().empty());
    EXPECT_TRUE(rig.ui.failures.empty()) << rig.ui.failures.front().step << ": " << rig.ui.failures.front().detail;

    rig.ui.answers = {kResultCancel};
    EXPECT_EQ(rig.Run(), WriteOutcome::GaveUp);
    ASSERT_EQ(rig.ui.failures.size(), 1u);
    EXPECT_EQ(rig.ui.failures[0].step, "BootHandshake");
    EXPECT_NE(rig.ui.failures[0].detail.find("in use by minicom"), std::string::npos) << rig.ui.failures[0].detail;
    radio->RequestStop();
}

}  // namespace
}  // namespace ktrb
