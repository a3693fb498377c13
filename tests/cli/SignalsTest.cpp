// ktrb583-cli write as a process, stopped the ways a shop's scripts stop it:
// SIGINT (Ctrl-C), SIGTERM (timeout, a CI cancel), SIGHUP (a closed
// terminal), a second Ctrl-C, and a closed output (| head -c1). Each ends
// with the port's lock file and the simulated radio's temporary folder
// gone, and, but for the second Ctrl-C, with the JSON document written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cli/JsonReader.h"
#include "support/Firmware.h"
#include "support/ScratchDir.h"

extern char** environ;

namespace ktrb::cli {
namespace {

namespace fs = std::filesystem;
using test::Json;

constexpr auto kPatience = std::chrono::seconds(60);  // a hang fails the test; nothing is timed

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string FileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool IsEmptyFolder(const fs::path& dir) { return fs::is_empty(dir); }

// Waits until `ready` holds; false after kPatience.
bool WaitFor(const std::function<bool()>& ready)
{
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// One run of the CLI as a child process, with its own lock folder and
// temporary folder, standard output and error on the given descriptors.
class CliProcess {
public:
    CliProcess(const fs::path& dir, std::vector<std::string> args, int out, int err)
        : locks_(dir / "locks"), temp_(dir / "tmp")
    {
        fs::create_directories(locks_);
        fs::create_directories(temp_);
        args.insert(args.begin(), KTRB_CLI_PATH);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env{"KTRB583_LOCK_DIRS=" + locks_.string(), "TMPDIR=" + temp_.string()};
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            if (!entry.starts_with("KTRB583_LOCK_DIRS=") && !entry.starts_with("TMPDIR=")) env.push_back(entry);
        }
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
        if (posix_spawn(&pid_, KTRB_CLI_PATH, &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~CliProcess()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
    }

    pid_t Pid() const { return pid_; }
    bool LockHeld() const { return !IsEmptyFolder(locks_); }
    // Nothing left behind: no lock file, no temporary folder.
    bool LeftNothing() const { return IsEmptyFolder(locks_) && IsEmptyFolder(temp_); }
    // The wait status.
    int Wait()
    {
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) pid_ = -1;
        return status;
    }
    // Whether a thread of the program is blocked writing to the descriptor
    // (the kernel's view of its system call: number, then the first argument).
    bool BlockedWriting(int fd) const
    {
        std::error_code error;
        for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid_) + "/task", error)) {
            std::ifstream in(task.path() / "syscall");
            long number = -1;
            std::string first;
            if ((in >> number >> first) && number == SYS_write &&
                std::stoul(first, nullptr, 16) == static_cast<unsigned>(fd)) {
                return true;
            }
        }
        return false;
    }
    // Whether the signal has reached the program's handler (it is no longer pending).
    bool Delivered(int signal) const
    {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(in, line);) {
            if (line.starts_with("ShdPnd:") || line.starts_with("SigPnd:")) {
                const unsigned long long pending = std::stoull(line.substr(line.find(':') + 1), nullptr, 16);
                if ((pending >> (signal - 1)) & 1ULL) return false;
            }
        }
        return true;
    }

private:
    fs::path locks_;
    fs::path temp_;
    pid_t pid_ = -1;
};

class Signals : public testing::Test {
protected:
    void SetUp() override { file_ = dir_.Write("fw.mot", test::MakeFirmware(128 * 300).text); }
    int Open(const std::string& name) const
    {
        return ::open((dir_.Path() / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }
    fs::path Path(const std::string& name) const { return dir_.Path() / name; }

    test::ScratchDir dir_;
    std::string file_;
};

struct SignalCase {
    const char* name;
    int signal;
    int radios;
    const char* said;  // "cancelled (...)"
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class StopSignal : public Signals, public testing::WithParamInterface<SignalCase> {};

// The signal comes while blocks go out at the line's pace: the write stops,
// the summary and the JSON say "cancelled", the exit code is 128 + the
// signal's number, and nothing is left behind.
TEST_P(StopSignal, EndsTheWriteAsCtrlCDoes)
{
    const SignalCase& c = GetParam();
    std::vector<std::string> args{"write", file_, "--json", Path("result.json").string()};
    for (int i = 0; i < c.radios; ++i) args.insert(args.end(), {"--simulate", "line-rate"});
    const int out = Open("out.txt");
    const int err = Open("err.txt");
    CliProcess cli(dir_.Path(), args, out, err);
    ::close(out);
    ::close(err);
    ASSERT_GT(cli.Pid(), 0);
    ASSERT_TRUE(WaitFor([&] { return Has(FileText(Path("out.txt")), "Sent ") && cli.LockHeld(); }))
        << FileText(Path("out.txt")) << FileText(Path("err.txt"));

    ::kill(cli.Pid(), c.signal);
    const int status = cli.Wait();
    const std::string said = FileText(Path("out.txt")) + FileText(Path("err.txt"));
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << said;
    EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal) << said;
    EXPECT_TRUE(Has(said, std::string("cancelled (") + c.said + "); the radio is not completely written")) << said;
    if (c.radios > 1) {
        EXPECT_TRUE(Has(said, "port  outcome")) << said;
    }
    const std::optional<Json> json = Json::Parse(FileText(Path("result.json")));
    ASSERT_TRUE(json) << FileText(Path("result.json"));
    EXPECT_EQ((*json)["exitCode"].number, 128 + c.signal);
    ASSERT_EQ((*json)["radios"].items.size(), static_cast<std::size_t>(c.radios));
    for (const Json& radio : (*json)["radios"].items) EXPECT_EQ(radio["outcome"].text, "cancelled");
    EXPECT_TRUE(cli.LeftNothing());
}

INSTANTIATE_TEST_SUITE_P(Cases, StopSignal,
                         testing::Values(SignalCase{"Interrupt", SIGINT, 1, "Ctrl-C"},
                                         SignalCase{"TerminateTwoRadios", SIGTERM, 2, "SIGTERM"},
                                         SignalCase{"HangUp", SIGHUP, 1, "SIGHUP"}),
                         [](const testing::TestParamInfo<SignalCase>& p) { return std::string(p.param.name); });

// A second Ctrl-C while the orderly end is held up (here: the output is a
// full pipe that nobody reads, and the writer waits to tell of a block with
// the port open) ends the program at once, and takes the lock file, the
// temporary folder and the JSON's temporary file along.
TEST_F(Signals, ASecondCtrlCEndsAtOnceAndLeavesNoLockFile)
{
    int pipe[2] = {-1, -1};
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    const int err = Open("err.txt");
    CliProcess cli(dir_.Path(), {"write", file_, "--simulate", "line-rate", "--json", Path("result.json").string()},
                   pipe[1], err);
    ::close(err);
    ASSERT_GT(cli.Pid(), 0);
    std::string seen;
    ASSERT_TRUE(WaitFor([&] {
        char buffer[256];
        const ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
        if (n > 0) seen.append(buffer, static_cast<std::size_t>(n));
        return Has(seen, "Now writing...");
    }));
    // Fill the pipe through a description of its own, so that the program's
    // end stays blocking: its next line waits for room, with the port open.
    const int filler = ::open(("/proc/self/fd/" + std::to_string(pipe[1])).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(filler, 0);
    const std::string chunk(4096, 'x');
    while (::write(filler, chunk.data(), chunk.size()) > 0) {}
    ASSERT_TRUE(WaitFor([&] { return cli.BlockedWriting(STDOUT_FILENO); }));
    ASSERT_TRUE(cli.LockHeld());

    ::kill(cli.Pid(), SIGINT);
    ASSERT_TRUE(WaitFor([&] { return cli.Delivered(SIGINT); }));
    ::kill(cli.Pid(), SIGINT);
    const int status = cli.Wait();
    ::close(filler);
    ::close(pipe[0]);
    ::close(pipe[1]);
    ASSERT_TRUE(WIFSIGNALED(status)) << FileText(Path("err.txt"));
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_TRUE(cli.LeftNothing());
    for (const auto& entry : fs::directory_iterator(dir_.Path())) {
        EXPECT_FALSE(Has(entry.path().filename().string(), ".tmp-")) << entry.path();
    }
}

// The output's reader goes away after one byte (| head -c1): the write runs
// to its end, the JSON file is written, and the exit code is the write's.
TEST_F(Signals, AClosedOutputStopsNothing)
{
    for (const bool jsonOnOutput : {false, true}) {
        SCOPED_TRACE(jsonOnOutput ? "--json -" : "--json FILE");
        int pipe[2] = {-1, -1};
        ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
        const std::string json = jsonOnOutput ? "-" : Path("result.json").string();
        CliProcess cli(dir_.Path(), {"write", file_, "--simulate", "--json", json}, pipe[1], pipe[1]);
        ::close(pipe[1]);
        ASSERT_GT(cli.Pid(), 0);
        char first = 0;
        EXPECT_EQ(::read(pipe[0], &first, 1), 1);
        ::close(pipe[0]);
        const int status = cli.Wait();
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        if (!jsonOnOutput) {
            const std::optional<Json> document = Json::Parse(FileText(json));
            ASSERT_TRUE(document) << FileText(json);
            EXPECT_EQ((*document)["radios"][0]["outcome"].text, "written");
        }
        EXPECT_TRUE(cli.LeftNothing());
    }
}

}  // namespace
}  // namespace ktrb::cli
