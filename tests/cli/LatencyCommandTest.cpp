// ktrb583-cli latency, and what a write says of a USB adapter whose latency
// timer holds the radio's replies back: over a fake sysfs tree (Linux).
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "cli/RunTool.h"
#include "sim/posix/SimulatedRadio.h"
#include "support/Environment.h"
#include "support/FakeSysfs.h"
#include "support/Firmware.h"
#include "support/ScratchDir.h"

namespace ktrb::cli {
namespace {

namespace fs = std::filesystem;

// Used as both the uid and the gid of the child in RunWithoutRights.
constexpr uid_t kNobody = 65534;
// The tool's messages must contain this rule word for word.
constexpr const char* kUdevRule =
    "ACTION==\"add\", SUBSYSTEM==\"usb-serial\", DRIVER==\"ftdi_sio\", ATTR{latency_timer}=\"1\"";

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    // Restarts one character past each hit, so overlapping matches count: Count("aaa", "aa") is 2.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// An FTDI adapter at COM33 (ttyUSB0) with a latency timer, and a UART at
// COM1 without one.
class AdapterLatency : public ::testing::Test {
protected:
    // Builds a fake tree with a UART and an ftdi_sio adapter whose latency timer holds 16.
    AdapterLatency()
    {
        sysfs_.Legacy8250("ttyS0", "4");
        sysfs_.UsbSerial("ttyUSB0", "1-2", "ftdi_sio", "ftdi_sio");
        sysfs_.LatencyTimer("ttyUSB0", "16");
    }

    fs::path TimerFile() const { return sysfs_.Root() / "class" / "tty" / "ttyUSB0" / "device" / "latency_timer"; }

    // Reads only the first line, so the newline a sysfs attribute ends with is not compared.
    std::string Timer() const
    {
        std::ifstream in(TimerFile());
        std::string text;
        std::getline(in, text);
        return text;
    }

    // Runs the tool as a user who may not write sysfs: as root, in a child
    // process as user nobody (false when that cannot be); otherwise as this
    // user with the attribute made read-only.
    bool RunWithoutRights(const std::vector<std::string>& args, Result& result)
    {
        // A non-root user cannot write a read-only file, which is enough to refuse the write.
        if (::geteuid() != 0) {
            fs::permissions(TimerFile(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
            result = RunTool(args);
            return true;
        }
        // nobody must reach the tree to read it.
        fs::permissions(scratch_.Path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
        std::array<int, 2> pipe{};
        // Root ignores permission bits, so a child must drop to nobody, and it sends its error
        // text back through this pipe.
        if (::pipe(pipe.data()) != 0) return false;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(pipe[0]);
            // Groups and gid must change before the uid, because after setuid the process may no
            // longer change them; 125 tells the parent the switch failed.
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(125);
            const Result r = RunTool(args);
            // Only the error stream and the exit code cross back; `out` stays empty.
            [[maybe_unused]] const auto written = ::write(pipe[1], r.err.data(), r.err.size());
            ::_exit(r.code);
        }
        ::close(pipe[1]);
        // With the parent's write end closed, read reports end of file once the child exits.
        char buffer[1024];
        ssize_t n = 0;
        while ((n = ::read(pipe[0], buffer, sizeof buffer)) > 0) result.err.append(buffer, static_cast<std::size_t>(n));
        ::close(pipe[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child killed by a signal counts as -1.
        result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // An exit code of 125 means the child could not switch users, and the test is skipped.
        return result.code != 125;
    }

    // Declared first, so it exists before the tree and the variables built from its path.
    test::ScratchDir scratch_;
    test::FakeSysfs sysfs_{scratch_.Path() / "sys"};
    // Point the tool at the fake sysfs tree and device folder instead of the system's.
    test::ScopedEnv sysfsEnv_{"KTRB583_SYSFS_ROOT", sysfs_.Root().string()};
    test::ScopedEnv devEnv_{"KTRB583_DEV_ROOT", (scratch_.Path() / "dev").string()};
};

TEST_F(AdapterLatency, ShowsTheTimerOfThePortHoweverItIsNamed)
{
    const std::string device = (scratch_.Path() / "dev" / "ttyUSB0").string();
    // The COM name in either case, a bare number and the device path all reach the same adapter.
    for (const std::string& port : {std::string("COM33"), std::string("com33"), std::string("33"), device}) {
        SCOPED_TRACE(port);
        const Result r = RunTool({"latency", port});
        EXPECT_EQ(r.code, 0) << r.err;
        // Echoes a device path as given, while every COM spelling is reported as "COM33".
        EXPECT_EQ(r.out, (port == device ? device : "COM33") + ": latency 16 ms\n");
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(AdapterLatency, APortWithoutATimerOrNoPortAtAllIsAnError)
{
    // COM1 has no timer and COM34 has no port; all three fail with code 2 and print nothing on
    // stdout.
    for (const char* port : {"COM1", "COM34", "ttyUSB0"}) {
        SCOPED_TRACE(port);
        const Result r = RunTool({"latency", port});
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(r.err.empty());
    }
    EXPECT_TRUE(Has(RunTool({"latency", "COM1"}).err, "COM1: the port has no latency timer")) << "names the port";
}

TEST_F(AdapterLatency, SetWritesTheTimer)
{
    const Result r = RunTool({"latency", "COM33", "--set", "1"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "COM33: latency timer set to 1 ms\n");
    EXPECT_EQ(Timer(), "1");
    EXPECT_EQ(RunTool({"latency", "COM33"}).out, "COM33: latency 1 ms\n");
}

TEST_F(AdapterLatency, SetTakesOnlyWhatAnAdapterTakes)
{
    // Rejects 0, 256 and a non-number with code 2, and leaves the timer at 16.
    for (const char* value : {"0", "256", "x"}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(RunTool({"latency", "COM33", "--set", value}).code, 2);
        EXPECT_EQ(Timer(), "16");
    }
}

TEST_F(AdapterLatency, WithoutTheRightsSaysHowToGetThem)
{
    Result r;
    // Skipped when no child could switch to nobody.
    if (!RunWithoutRights({"latency", "COM33", "--set", "1"}, r)) GTEST_SKIP() << "cannot run as another user here";
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_EQ(Timer(), "16");
    EXPECT_TRUE(Has(r.err, "COM33: only an administrator may change the latency timer")) << r.err;
    EXPECT_TRUE(Has(r.err, "Permission denied")) << r.err;
    EXPECT_TRUE(Has(r.err, "sudo")) << r.err;
    EXPECT_TRUE(Has(r.err, kUdevRule)) << r.err;
}

// A write through COM33 says once what the adapter's timer costs, as long
// as the timer holds replies longer than the low-latency request's 1 ms.
struct AdviceCase {
    const char* label;
    const char* timer;  // nullptr: the adapter has none
    // Whether the write must print the latency advice.
    bool advised;
};
// Makes gtest print the label instead of the raw bytes of the struct.
void PrintTo(const AdviceCase& c, std::ostream* os) { *os << c.label; }

class WriteAdvice : public AdapterLatency, public ::testing::WithParamInterface<AdviceCase> {};

TEST_P(WriteAdvice, IsGivenOnceWhenTheTimerIsSlow)
{
    const AdviceCase& c = GetParam();
    if (c.timer == nullptr) {
        // Removing the attribute turns the adapter into one without a timer.
        fs::remove(TimerFile());
    } else {
        sysfs_.LatencyTimer("ttyUSB0", c.timer);
    }
    fs::create_directories(scratch_.Path() / "dev");
    const test::Firmware fw = test::MakeFirmware(128 * 40);
    const std::string file = (scratch_.Path() / "QP318_V0001.mot").string();
    std::ofstream(file, std::ios::binary) << fw.text;
    sim::SimOptions options;
    options.nakBlock = 3;  // a second attempt, which says nothing again
    // The radio serves two sessions, so the retry after the refused block still succeeds.
    options.sessions = 2;
    sim::SimulatedRadio radio(options);
    std::string error;
    ASSERT_TRUE(radio.Start((scratch_.Path() / "dev" / "ttyUSB0").string(), error)) << error;

    const Result r = RunTool({"write", file, "--port", "COM33", "--retries", "1"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.err, "attempt 1 failed")) << r.err;
    if (c.advised) {
        // The advice appears once even though two attempts were made.
        EXPECT_EQ(Count(r.err, "latency timer"), 1u) << r.err;
        const std::string advice = std::string("COM33: the USB adapter holds each reply of the radio up to ") +
                                   c.timer + " ms (its latency timer)";
        EXPECT_TRUE(Has(r.err, advice)) << r.err;
        EXPECT_TRUE(Has(r.err, "\"ktrb583-cli latency COM33 --set 1\" lowers it")) << r.err;
        EXPECT_TRUE(Has(r.err, kUdevRule)) << r.err;
    } else {
        // With a 1 ms timer or none, no line mentions latency at all.
        EXPECT_FALSE(Has(r.err, "latency")) << r.err;
    }
}

// Test names come from the labels, such as
// Timers/WriteAdvice.IsGivenOnceWhenTheTimerIsSlow/FtdiDefault.
INSTANTIATE_TEST_SUITE_P(Timers, WriteAdvice,
                         ::testing::Values(AdviceCase{"FtdiDefault", "16", true}, AdviceCase{"Two", "2", true},
                                           AdviceCase{"LowLatency", "1", false}, AdviceCase{"NoTimer", nullptr, false}),
                         [](const auto& param) { return std::string(param.param.label); });

}  // namespace
}  // namespace ktrb::cli
