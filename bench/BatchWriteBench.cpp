// Writing several radios at once: ktrb583-cli writes a full 512 KiB image
// (4096 blocks) to 1, 4 and 8 simulated radios side by side, each radio a
// ktrb583-sim process of its own with line-rate emulation (38400 bit/s
// during the transfer), so that the CLI's own CPU time is the writers'
// alone.
//
//   - the whole write of N radios divided by the whole write of one (the
//     aim: at most 1.05 at 8 radios), from spawning the CLI to its exit;
//   - the CLI's CPU seconds (user + system, getrusage through wait4) per
//     radio, and the simulated radios' own per radio;
//   - the slowest radio's time from the CLI's --json, against one radio's.
//
// ktrb583-bench-batch-write [--cli PATH] [--sim PATH] [--counts 1,4,8] [--no-line-rate]
// Not a test: nothing here passes or fails on speed.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "FullImageFolder.h"

extern char** environ;

namespace {

constexpr auto kLinkWait = std::chrono::seconds(10);  // for a simulated radio's port to appear

struct Usage {
    double wallSeconds = 0;
    double cpuSeconds = 0;  // user + system
    int exitCode = -1;
};

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

pid_t Spawn(std::vector<std::string> args, bool quiet)
{
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(error));
    return pid;
}

Usage Wait(pid_t pid, std::chrono::steady_clock::time_point start)
{
    Usage usage;
    int status = 0;
    rusage r{};
    if (::wait4(pid, &status, 0, &r) != pid) throw std::runtime_error("wait4 failed");
    usage.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    usage.cpuSeconds = Seconds(r.ru_utime) + Seconds(r.ru_stime);
    usage.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return usage;
}

struct Run {
    Usage cli;
    double simCpuSeconds = 0;        // all simulated radios together
    double slowestRadioSeconds = 0;  // from the JSON
    int written = 0;                 // radios whose outcome is "written"
};

Run WriteRadios(const std::string& cli, const std::string& sim, const std::string& dir, const std::string& file,
                int count, bool lineRate)
{
    std::vector<pid_t> sims;
    std::vector<std::string> args{cli, "write", file, "--json", dir + "/result.json"};
    for (int i = 0; i < count; ++i) {
        const std::string link = dir + "/radio" + std::to_string(i);
        std::filesystem::remove(link);
        std::vector<std::string> simArgs{sim, "--link", link};
        if (lineRate) simArgs.push_back("--line-rate");
        sims.push_back(Spawn(simArgs, true));
        const auto giveUp = std::chrono::steady_clock::now() + kLinkWait;
        while (!std::filesystem::exists(link) && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        args.push_back("--port");
        args.push_back(link);
    }

    Run run;
    const auto start = std::chrono::steady_clock::now();
    run.cli = Wait(Spawn(args, true), start);
    for (const pid_t pid : sims) {
        // Each ends by itself once it has served its attempt; after a failed write one may still wait.
        if (run.cli.exitCode != 0) ::kill(pid, SIGTERM);
        run.simCpuSeconds += Wait(pid, start).cpuSeconds;
    }

    std::ifstream in(dir + "/result.json");
    const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string seconds = "\"seconds\": ";
    for (std::size_t at = json.find(seconds); at != std::string::npos; at = json.find(seconds, at + 1)) {
        const double radio = std::strtod(json.c_str() + at + seconds.size(), nullptr);
        run.slowestRadioSeconds = std::max(run.slowestRadioSeconds, radio);
    }
    const std::string written = "\"outcome\": \"written\"";
    for (std::size_t at = json.find(written); at != std::string::npos; at = json.find(written, at + 1)) {
        ++run.written;
    }
    return run;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string cli = KTRB_CLI_PATH;
    std::string sim = KTRB_SIM_PATH;
    std::vector<int> counts{1, 4, 8};
    bool lineRate = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--cli" && i + 1 < argc) {
            cli = argv[++i];
        } else if (arg == "--sim" && i + 1 < argc) {
            sim = argv[++i];
        } else if (arg == "--counts" && i + 1 < argc) {
            counts.clear();
            std::istringstream list(argv[++i]);
            for (std::string n; std::getline(list, n, ',');) counts.push_back(std::stoi(n));
        } else if (arg == "--no-line-rate") {
            lineRate = false;
        } else {
            std::fprintf(stderr, "usage: %s [--cli PATH] [--sim PATH] [--counts 1,4,8] [--no-line-rate]\n", argv[0]);
            return 2;
        }
    }
    if (counts.empty() || counts.front() != 1) counts.insert(counts.begin(), 1);  // the measure of the others

    const ktrb::bench::FullImageFolder folder = ktrb::bench::MakeFullImageFolder("ktrb-bench-batch-");
    if (folder.dir.empty()) return 1;
    const std::string& dir = folder.dir;
    const std::string& file = folder.file;

    std::printf("ktrb583-cli write of a full 512 KiB image to N simulated radios side by side (%s)\n",
                lineRate ? "line-rate emulation" : "no emulation");
    std::printf("%3s  %10s  %7s  %11s  %7s  %14s  %14s  %s\n", "N", "whole [s]", "/ one", "slowest [s]", "/ one",
                "CLI CPU/radio", "sim CPU/radio", "written");
    int failures = 0;
    double one = 0;
    double oneRadio = 0;
    for (const int n : counts) {
        const Run run = WriteRadios(cli, sim, dir, file, n, lineRate);
        if (run.cli.exitCode != 0 || run.written != n) {
            ++failures;
            std::printf("%3d  FAILED: exit %d, %d of %d written\n", n, run.cli.exitCode, run.written, n);
            continue;
        }
        if (n == 1) {
            one = run.cli.wallSeconds;
            oneRadio = run.slowestRadioSeconds;
        }
        std::printf("%3d  %10.2f  %7.4f  %11.2f  %7.4f  %13.3fs  %13.3fs  %d\n", n, run.cli.wallSeconds,
                    one > 0 ? run.cli.wallSeconds / one : 0, run.slowestRadioSeconds,
                    oneRadio > 0 ? run.slowestRadioSeconds / oneRadio : 0, run.cli.cpuSeconds / n,
                    run.simCpuSeconds / n, run.written);
        std::fflush(stdout);
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return failures == 0 ? 0 : 1;
}
