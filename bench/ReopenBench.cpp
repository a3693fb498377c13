// The switch to 38400 bit/s on a busy machine: the gap between the radio's
// answer to the 0x3F frame and the 0x06 the writer sends at 38400 bit/s.
// The gap holds the documented 50 ms pause and the re-open of the port; the
// re-open must not search every process again for holders of the port.
//
// ktrb583-cli writes a sample image to its simulated radio as a child
// process, with KTRB583_PROC_ROOT on a folder that shows the machine's own
// processes (links into /proc) and N extra ones, each with four open
// descriptors (three on /dev/null, one pipe), as a busy machine has them.
// The times come from the CLI's --trace.
//
// ktrb583-bench-reopen [--cli PATH] [--extra N[,N...]] [--runs N]
// Not a test: nothing here passes or fails on speed.
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "SampleFirmware.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kFirstFakePid = 4000000;  // above any real pid (pid_max is at most 4194304)
constexpr const char* kFakeDescriptors[] = {"/dev/null", "/dev/null", "/dev/null", "pipe:[4242]"};
constexpr double kReopenPauseMs = 50;  // the documented pause between closing and opening again

// A procfs stand-in: links to the machine's processes and files, plus
// `extra` processes of its own.
std::string MakeProcRoot(const std::string& base, int extra)
{
    const fs::path root = fs::path(base) / ("proc-" + std::to_string(extra));
    fs::create_directories(root);
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        const bool process = name.find_first_not_of("0123456789") == std::string::npos;
        if (process || name == "locks" || name == "consoles") {
            std::error_code ignored;
            fs::create_directory_symlink(entry.path(), root / name, ignored);
        }
    }
    for (int i = 0; i < extra; ++i) {
        const fs::path process = root / std::to_string(kFirstFakePid + i);
        fs::create_directories(process / "fd");
        std::ofstream(process / "comm") << "sleeper\n";
        int fd = 0;
        for (const char* target : kFakeDescriptors) fs::create_symlink(target, process / "fd" / std::to_string(fd++));
    }
    return root.string();
}

// The gap in milliseconds, from the trace: the RX after the 0x3F frame to
// the next TX at 38400 bit/s.
std::optional<double> GapFromTrace(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    bool frameSent = false;
    std::optional<double> answered;
    while (std::getline(in, line)) {
        // "   0.012345 TX  9600 bit/s   10: 3F 07 ..."
        std::istringstream fields(line);
        double seconds = 0;
        std::string direction, unit, count, first;
        long rate = 0;
        if (!(fields >> seconds >> direction >> rate >> unit >> count >> first)) continue;
        if (direction == "TX" && first == "3F") frameSent = true;
        if (frameSent && !answered && direction == "RX") answered = seconds;
        if (answered && direction == "TX" && rate == 38400) return (seconds - *answered) * 1000;
    }
    return std::nullopt;
}

std::optional<double> RunOnce(const std::string& cli, const std::string& file, const std::string& procRoot,
                              const std::string& trace)
{
    std::vector<std::string> args{cli, "write", file, "--trace", trace, "--simulate"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "KTRB583_PROC_ROOT=", 18) != 0) environment.emplace_back(*e);
    }
    environment.push_back("KTRB583_PROC_ROOT=" + procRoot);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, cli.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + cli);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the write failed (status %d)\n", status);
        return std::nullopt;
    }
    return GapFromTrace(trace);
}

std::vector<int> ParseCounts(const std::string& text)
{
    std::vector<int> counts;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');) counts.push_back(std::stoi(item));
    return counts;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string cli = KTRB_CLI_PATH;
    std::vector<int> extras{0, 5000};
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--cli")
            cli = argv[i + 1];
        else if (option == "--extra")
            extras = ParseCounts(argv[i + 1]);
        else if (option == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
    }

    std::string base = (fs::temp_directory_path() / "ktrb583-bench-reopen-XXXXXX").string();
    if (::mkdtemp(base.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    ktrb::SampleOptions options;  // a few hundred KiB: the write itself is not what is measured
    const std::string file = base + "/QP318_V0001.mot";
    std::ofstream(file, std::ios::binary) << ktrb::MakePlainSample(options);

    std::printf("gap from the answer to 0x3F to the 0x06 at 38400 bit/s (includes the %.0f ms pause), %d runs\n",
                kReopenPauseMs, runs);
    std::printf("%14s  %10s  %10s  %10s\n", "extra procs", "min ms", "median ms", "max ms");
    for (const int extra : extras) {
        const std::string procRoot = MakeProcRoot(base, extra);
        std::vector<double> gaps;
        for (int r = 0; r < runs; ++r) {
            if (const std::optional<double> gap = RunOnce(cli, file, procRoot, base + "/trace.txt")) {
                gaps.push_back(*gap);
            }
        }
        if (gaps.empty()) {
            std::printf("%14d  no run succeeded\n", extra);
            continue;
        }
        std::sort(gaps.begin(), gaps.end());
        std::printf("%14d  %10.1f  %10.1f  %10.1f\n", extra, gaps.front(), gaps[gaps.size() / 2], gaps.back());
    }
    std::error_code ignored;
    fs::remove_all(base, ignored);
    return 0;
}
