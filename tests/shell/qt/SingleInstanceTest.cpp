// The single-instance guard of the real program: a second copy started
// beside the first ends at once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/ScratchDir.h"

namespace ktrb {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;

// Whether process pid holds an flock on the file (from /proc/locks, which
// looking does not disturb, unlike trying the lock).
bool HoldsLock(pid_t pid, const fs::path& file)
{
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return false;
    std::ifstream locks("/proc/locks");
    std::string line;
    // A line: "1: FLOCK  ADVISORY  WRITE 1234 00:05:123 0 EOF".
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string id, kind, mode, access, holder, where;
        fields >> id >> kind >> mode >> access >> holder >> where;
        if (kind == "FLOCK" && holder == std::to_string(pid) && where.ends_with(':' + std::to_string(info.st_ino)))
            return true;
    }
    return false;
}

// ktrb583 with the offscreen platform, a private runtime directory, an
// empty device root and an empty working directory.
class ProgramRun {
public:
    ProgramRun(const fs::path& runtime, const fs::path& work)
    {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            ::setenv("KTRB583_DEV_ROOT", (work / "dev").c_str(), 1);
            if (::chdir(work.c_str()) != 0) ::_exit(126);
            ::execl(KTRB583_PROGRAM, KTRB583_PROGRAM, static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~ProgramRun() { Kill(); }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    pid_t Pid() const { return pid_; }

    // The exit status once the process has ended by itself within the limit.
    std::optional<int> WaitExit(std::chrono::seconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }
    bool Running() const
    {
        int status = 0;
        return pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == 0;
    }
    void Kill()
    {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(SingleInstanceProgramTest, SecondCopyEndsAtOnceWithCodeZero)
{
    ScratchDir runtime, work;
    fs::create_directory(work.Path() / "dev");
    const fs::path lock = runtime.Path() / "KTRB-583.lock";

    ProgramRun first(runtime.Path(), work.Path());
    ASSERT_TRUE(WaitUntil([&] { return HoldsLock(first.Pid(), lock); }, std::chrono::seconds(20)));

    // The second ends on its own (a copy that opened its window would run on).
    ProgramRun second(runtime.Path(), work.Path());
    EXPECT_EQ(second.WaitExit(std::chrono::seconds(20)), std::optional<int>(0));
    EXPECT_TRUE(first.Running());
    EXPECT_TRUE(HoldsLock(first.Pid(), lock));

    // Once the first has ended (killed here), a new copy runs at once.
    first.Kill();
    ProgramRun third(runtime.Path(), work.Path());
    EXPECT_TRUE(WaitUntil([&] { return HoldsLock(third.Pid(), lock); }, std::chrono::seconds(20)));
    EXPECT_TRUE(third.Running());
}

}  // namespace
}  // namespace ktrb
