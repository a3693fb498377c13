// ktrb583-sim as a process: ready line, service, SIGTERM, its files.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "sim/ScriptedWriter.h"

// posix_spawn is given the test's own environment through environ.
extern char** environ;

namespace ktrb::sim {
namespace {

using namespace std::chrono_literals;
using testing::Bytes;

// Reads the whole file in binary mode. A file that cannot be opened gives empty text, so the find
// checks that follow fail with it shown.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The simulator in a child process, its stdout on a pipe.
class SimProcess {
public:
    // The child's stdout becomes the pipe's write end, and the child closes its copy of the read
    // end. The argument strings in all must outlive the spawn call, since argv points into them.
    bool Spawn(const std::vector<std::string>& arguments)
    {
        int out[2];
        if (pipe(out) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> all{KTRB_SIM_EXE};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& argument : all) argv.push_back(argument.data());
        argv.push_back(nullptr);
        const int result = posix_spawn(&pid_, KTRB_SIM_EXE, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent drops its write end. Reads then see end of file once the child exits, instead
        // of waiting forever.
        close(out[1]);
        stdout_ = out[0];
        return result == 0;
    }

    // The lines printed until "ready", or what came before the time ran out.
    std::vector<std::string> LinesUntilReady(std::chrono::milliseconds timeout)
    {
        std::string text;
        const auto until = std::chrono::steady_clock::now() + timeout;
        // Polls in 100 ms slices so the deadline is checked even when nothing arrives. A read of 0
        // means the child closed stdout, and whatever text came so far is still split into lines.
        while (text.find("ready\n") == std::string::npos && std::chrono::steady_clock::now() < until) {
            pollfd in{stdout_, POLLIN, 0};
            if (poll(&in, 1, 100) <= 0) continue;
            char buffer[256];
            const ssize_t n = read(stdout_, buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        std::vector<std::string> lines;
        std::istringstream stream(text);
        for (std::string line; std::getline(stream, line);) lines.push_back(line);
        return lines;
    }

    // The exit status, or -1 if the process did not end within the time.
    int WaitExit(std::chrono::milliseconds timeout)
    {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            // Checks without blocking every 10 ms. pid_ is cleared so the destructor neither kills
            // nor reaps the child again. A death by signal maps to 128 plus its number, so SIGTERM
            // gives 143.
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            usleep(10 * 1000);
        }
        return -1;
    }

    void Signal(int signal) { kill(pid_, signal); }

    // A child still running is killed and reaped, so a failed assertion leaves no simulator or
    // zombie behind.
    ~SimProcess()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (stdout_ >= 0) close(stdout_);
    }

private:
    pid_t pid_ = -1;
    int stdout_ = -1;
};

class SimExecutableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place, which is why the string must be writable. Each
        // test gets its own directory, and TearDown removes it together with whatever the
        // simulator left there.
        std::string pattern = (std::filesystem::temp_directory_path() / "ktrb-simexe-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Path(const char* name) const { return (std::filesystem::path(dir_) / name).string(); }

    std::string dir_;
};

TEST_F(SimExecutableTest, ServesUntilSigtermThenWritesItsFiles)
{
    SimProcess sim;
    ASSERT_TRUE(sim.Spawn({"--link", Path("ttyUSB0"), "--report", Path("report.json"), "--dump", Path("flash.bin")}));
    const auto lines = sim.LinesUntilReady(5s);
    // Exactly two lines are expected before service starts: the path first, then "ready".
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "ready");
    EXPECT_EQ(std::filesystem::read_symlink(Path("ttyUSB0")).string(), lines[0]) << "the slave's path comes first";

    testing::ScriptedWriter writer;
    ASSERT_TRUE(writer.Open(Path("ttyUSB0"), B9600));
    // The sync byte 0x00 comes back unchanged, and 0x55 is answered with 0xE6.
    EXPECT_EQ(writer.Exchange({0x00}, 1), Bytes{0x00});
    EXPECT_EQ(writer.Exchange({0x55}, 1), Bytes{0xE6});
    writer.Close();

    sim.Signal(SIGTERM);
    // After SIGTERM the simulator exits with 0. It then writes the report listing both commands
    // and a dump of 512 × 1024 bytes, and removes its link.
    EXPECT_EQ(sim.WaitExit(5s), 0);
    const std::string report = ReadAll(Path("report.json"));
    EXPECT_NE(report.find(R"("commands": ["0x00", "0x55"])"), std::string::npos) << report;
    EXPECT_EQ(std::filesystem::file_size(Path("flash.bin")), 512u * 1024u);
    EXPECT_FALSE(std::filesystem::is_symlink(Path("ttyUSB0")));
}

TEST_F(SimExecutableTest, ExitsByItselfAfterItsAttempts)
{
    SimProcess sim;
    // With --bad-e6 0x12 the handshake is answered with 0x12. The simulator then exits by itself
    // with status 0 after one session, with no signal sent.
    ASSERT_TRUE(sim.Spawn({"--link", Path("ttyUSB0"), "--bad-e6", "0x12", "--report", Path("report.json")}));
    ASSERT_EQ(sim.LinesUntilReady(5s).size(), 2u);

    testing::ScriptedWriter writer;
    ASSERT_TRUE(writer.Open(Path("ttyUSB0"), B9600));
    EXPECT_EQ(writer.Exchange({0x00}, 1), Bytes{0x00});
    EXPECT_EQ(writer.Exchange({0x55}, 1), Bytes{0x12}) << "the last reply reaches the writer before the radio goes";
    EXPECT_EQ(sim.WaitExit(5s), 0);
    const std::string report = ReadAll(Path("report.json"));
    EXPECT_NE(report.find(R"("faultsHit": ["bad-e6 0x12"])"), std::string::npos) << report;
    EXPECT_NE(report.find(R"("sessionsServed": 1)"), std::string::npos) << report;
}

TEST_F(SimExecutableTest, BadOptionExitsWithUsageError)
{
    SimProcess sim;
    ASSERT_TRUE(sim.Spawn({"--link", Path("ttyUSB0"), "--ack-error", "0x27:1"}));
    // 0x27:1 is refused as in the option tests. The process exits with 2 before it creates the
    // link.
    EXPECT_EQ(sim.WaitExit(5s), 2);
    EXPECT_FALSE(std::filesystem::exists(Path("ttyUSB0")));
}

// Runs the simulator to its end with both outputs in one file; the exit
// status and what it printed.
std::pair<int, std::string> RunToEnd(const std::vector<std::string>& arguments, const std::string& outputPath)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdout is opened on the file first, then duplicated onto stderr, so both streams land in one
    // file in the order they were written. The result is {-1, ""} if the spawn or the wait fails,
    // or if the child dies by a signal.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<std::string> all{KTRB_SIM_EXE};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, KTRB_SIM_EXE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return {-1, ""};
    return {WEXITSTATUS(status), ReadAll(outputPath)};
}

// Every usage error exits 2 with the program's name in front, as
// ktrb583-cli's do, not with the argument library's own codes.
TEST_F(SimExecutableTest, UsageErrorsExit2WithTheProgramsName)
{
    // The cases are: no arguments, an unknown option, --link without its value, a sessions count
    // that is not a number, and an extra positional argument.
    const std::vector<std::vector<std::string>> cases{
        {}, {"--bogus"}, {"--link"}, {"--link", Path("ttyUSB0"), "--sessions", "many"}, {"--link", "a", "extra"}};
    for (const std::vector<std::string>& arguments : cases) {
        const auto [code, said] = RunToEnd(arguments, Path("said.txt"));
        EXPECT_EQ(code, 2) << said;
        // rfind with position 0 can only match at the start, so this checks that the output begins
        // with the program's name.
        EXPECT_EQ(said.rfind("ktrb583-sim: ", 0), 0u) << said;
    }
}

// The help names each option's value as the option does, never the
// argument library's words.
TEST_F(SimExecutableTest, HelpNamesTheValuesNeverTheLibrarysPlaceholders)
{
    const auto [code, help] = RunToEnd({"--help"}, Path("help.txt"));
    EXPECT_EQ(code, 0);
    // The pattern matches the placeholder words as whole words, plus the " in [" range text and
    // the ":{" set text.
    EXPECT_FALSE(std::regex_search(help, std::regex(R"(\b(TEXT|INT|UINT|FLOAT|REQUIRED)\b| in \[|:\{)"))) << help;
    EXPECT_NE(help.find("--link PATH"), std::string::npos) << help;
}

}  // namespace
}  // namespace ktrb::sim
