// ktrb583-cli against bad input: a folder named like a firmware file, port
// names and devices that are no serial port, a port without permission, a
// bad --poll. Each ends with a clear error and leaves everything as it was.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "cli/RunTool.h"
#include "serial/posix/UucpLock.h"
#include "sim/posix/SimulatedRadio.h"
#include "support/Environment.h"
#include "support/Firmware.h"
#include "support/ScratchDir.h"
#include "support/posix/HoldingProcess.h"

namespace ktrb::cli {
namespace {

namespace fs = std::filesystem;

constexpr int kExitUsage = 2;        // bad arguments or a file that cannot be read
constexpr int kExitWriteFailed = 4;  // an attempt failed
constexpr uid_t kNobody = 65534;     // the unprivileged user of Debian and most systems

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class BadInputCli : public testing::Test {
protected:
    void SetUp() override { firmware_ = dir_.Write("QP318_V0001.mot", test::MakeFirmware(300).text); }

    test::ScratchDir dir_;
    std::string firmware_;
};

TEST_F(BadInputCli, AFolderNamedLikeAFirmwareFileIsListedButNotRead)
{
    const std::string folder = (dir_.Path() / "QP318_V0002.SFL").string();
    fs::create_directory(folder);
    const Result list = RunTool({"list", dir_.Path().string()});
    EXPECT_EQ(list.code, 0);
    EXPECT_NE(list.out.find("QP318_V0002.SFL"), std::string::npos) << list.out;

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"write", folder, "--simulate"}, std::vector<std::string>{"info", folder},
          std::vector<std::string>{"sum", folder}}) {
        SCOPED_TRACE(args[0]);
        const Result r = RunTool(args);
        EXPECT_EQ(r.code, kExitUsage);
        EXPECT_NE(r.err.find("QP318_V0002.SFL"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("Now writing"), std::string::npos) << r.out;
    }
    EXPECT_TRUE(fs::is_directory(folder));
}

// Twelve characters are one too many for a port name, whatever the number.
TEST_F(BadInputCli, APortNameOfTwelveCharactersIsRefusedBeforeAnythingOpens)
{
    for (const char* port : {"COM123456789", "COM000000033", "123456789"}) {
        SCOPED_TRACE(port);
        const Result r = RunTool({"write", firmware_, "--port", port});
        EXPECT_EQ(r.code, kExitUsage);
        EXPECT_NE(r.err.find(port), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("Now writing"), std::string::npos) << r.out;
    }
}

TEST_F(BadInputCli, ADeviceThatIsNoTtyIsRefusedAndKeepsItsContent)
{
    const std::string regular = dir_.Write("notes.txt", "keep me\n");
    for (const std::string& port : {regular, std::string("/dev/null")}) {
        SCOPED_TRACE(port);
        const Result r = RunTool({"write", firmware_, "--port", port});
        EXPECT_EQ(r.code, kExitWriteFailed);
        EXPECT_NE(r.err.find(port), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("not a serial device"), std::string::npos) << r.err;
    }
    EXPECT_EQ(ReadAll(regular), "keep me\n");
}

TEST_F(BadInputCli, PollChoosesTheWayAndRefusesOthers)
{
    const Result bad = RunTool({"write", firmware_, "--simulate", "--poll=nap"});
    EXPECT_EQ(bad.code, kExitUsage);
    EXPECT_NE(bad.err.find("--poll: \"nap\" is not a way of waiting (wait or sleep)"), std::string::npos) << bad.err;
    {
        test::ScopedEnv environment("KTRB583_POLL", "nap");
        const Result fromEnvironment = RunTool({"write", firmware_, "--simulate"});
        EXPECT_EQ(fromEnvironment.code, kExitUsage);
        EXPECT_NE(fromEnvironment.err.find("KTRB583_POLL: \"nap\" is not a way of waiting (wait or sleep)"),
                  std::string::npos)
            << fromEnvironment.err;
        EXPECT_EQ(fromEnvironment.out, "");
    }
    for (const char* way : {"--poll=sleep", "--poll=wait"}) {
        SCOPED_TRACE(way);
        const Result r = RunTool({"write", firmware_, "--simulate", way});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find("The simulated radio's memory equals the image."), std::string::npos) << r.out;
    }
}

// A pty for the writer, the test holding its master.
class PortOnPty : public BadInputCli {
protected:
    void SetUp() override
    {
        BadInputCli::SetUp();
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(::grantpt(master_), 0);
        ASSERT_EQ(::unlockpt(master_), 0);
        slave_ = ::ptsname(master_);
    }
    void TearDown() override
    {
        if (master_ >= 0) ::close(master_);
    }

    int master_ = -1;
    std::string slave_;
};

// A pty whose slave the writer may not open. As root permissions do not
// apply, so the writer runs as the process of an unprivileged user (nobody);
// otherwise the slave's permissions are taken away.
class PortWithoutPermission : public PortOnPty {
protected:
    // Runs the CLI executable as nobody; false when this process cannot switch
    // users or nobody cannot reach the executable.
    bool RunAsNobody(const std::vector<std::string>& args, Result& result)
    {
        std::array<int, 2> pipe{};
        if (::pipe(pipe.data()) != 0) return false;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(pipe[1], STDERR_FILENO);
            ::close(pipe[0]);
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(125);
            std::vector<std::string> all{KTRB_CLI_PATH};
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (auto& a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(KTRB_CLI_PATH, argv.data());
            ::_exit(126);
        }
        ::close(pipe[1]);
        char buffer[512];
        ssize_t n = 0;
        while ((n = ::read(pipe[0], buffer, sizeof buffer)) > 0) result.err.append(buffer, static_cast<std::size_t>(n));
        ::close(pipe[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result.code != 125 && result.code != 126;  // 126: nobody may not run the program from here
    }
};

TEST_F(PortWithoutPermission, IsRefusedWithTheDialoutHint)
{
    Result r;
    if (::geteuid() == 0) {
        // The folder and the file must be readable for nobody.
        fs::permissions(dir_.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
        ::chmod(slave_.c_str(), 0600);
        if (!RunAsNobody({"write", firmware_, "--port", slave_}, r)) {
            GTEST_SKIP() << "running as root, and the program cannot run as user nobody here: "
                            "permissions cannot be tested";
        }
    } else {
        ASSERT_EQ(::chmod(slave_.c_str(), 0), 0);
        r = RunTool({"write", firmware_, "--port", slave_});
    }
    EXPECT_EQ(r.code, kExitWriteFailed) << r.err;
    EXPECT_NE(r.err.find(slave_), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("dialout"), std::string::npos) << r.err;
}

// A port that another program holds: the writer says which program, and
// what to do about it; for ModemManager, how to keep it away.
TEST_F(PortOnPty, APortAnotherProgramHoldsNamesItAndTheFix)
{
    struct Case {
        const char* holder;
        const char* fix;
    };
    const Case cases[] = {
        {"minicom", "Another program holds the port"},
        {"ModemManager", "ENV{ID_MM_DEVICE_IGNORE}=\"1\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.holder);
        test::HoldingProcess holder(
            c.holder, [this] { return ::open(slave_.c_str(), O_RDWR | O_NOCTTY) >= 0 ? slave_ : std::string(); });
        const Result r = RunTool({"write", firmware_, "--port", slave_});
        EXPECT_EQ(r.code, kExitWriteFailed) << r.err;
        const std::string named = std::string("in use by ") + c.holder + " (pid " + std::to_string(holder.Pid()) + ")";
        EXPECT_NE(r.err.find(named), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.fix), std::string::npos) << r.err;
    }
}

// A lock file whose pid now belongs to a program that does not use the port
// (the pid was reused, as after a crash and a reboot) is removed, and stderr
// says so; one whose process cannot be looked into (another user's) keeps
// the port out, and the advice names the lock file and how to remove it.
TEST_F(BadInputCli, LockFilesOfProgramsThatDoNotUseThePort)
{
    test::HoldingProcess bash("bash", [] { return std::string("running"); });
    for (const bool seen : {true, false}) {
        SCOPED_TRACE(seen ? "seen" : "hidden");
        sim::SimulatedRadio radio({});
        std::string error;
        const std::string port = (dir_.Path() / "ttyUSB0").string();
        ASSERT_TRUE(radio.Start(port, error)) << error;
        test::ScratchDir locks;
        test::ScratchDir proc;
        test::ScopedEnv lockDirs("KTRB583_LOCK_DIRS", locks.Path().string());
        test::ScopedEnv procRoot("KTRB583_PROC_ROOT", proc.Path().string());
        if (seen) fs::create_directories(proc.Path() / std::to_string(bash.Pid()) / "fd");
        const std::string lock = (locks.Path() / LockFileName(port)).string();
        std::ofstream(lock) << bash.Pid() << "\n";

        const Result r = RunTool({"write", firmware_, "--port", port});
        radio.RequestStop();
        radio.WaitDone(std::chrono::seconds(5));
        if (seen) {
            EXPECT_EQ(r.code, 0) << r.err;
            EXPECT_NE(r.err.find("ktrb583-cli: removed the stale lock file " + lock + ": pid " +
                                 std::to_string(bash.Pid()) + " does not use the port\n"),
                      std::string::npos)
                << r.err;
            EXPECT_FALSE(fs::exists(lock));
        } else {
            EXPECT_EQ(r.code, kExitWriteFailed) << r.err;
            EXPECT_NE(r.err.find("remove it (sudo rm " + lock + ") and try again"), std::string::npos) << r.err;
            EXPECT_TRUE(fs::exists(lock));
        }
        fs::remove(port);
    }
}

}  // namespace
}  // namespace ktrb::cli
