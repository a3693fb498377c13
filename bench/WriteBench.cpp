// The write's speed: ktrb583-cli writes a full 512 KiB image (4096 blocks) to
// its simulated radio, as a child process, for both ways the reply wait can
// pause when a poll finds nothing (--poll=wait and --poll=sleep).
//
//   (a) with the radio's line-rate emulation (38400 bit/s during the
//       transfer): total time of the write divided by the ideal line time of
//       every byte sent and received, 10 bits a byte at the rate it went at;
//   (b) without emulation: programming blocks per second, from the first
//       block sent to the end block's acknowledge;
//   (c) as (a), through a simulated USB adapter whose latency timer holds
//       each reply (--simulate adapter-latency=MS): FTDI's default 16 ms,
//       and the 1 ms that the low-latency request or `latency --set 1` gives.
//
// Each run also reports the child's peak resident size (getrusage ru_maxrss,
// through wait4). The byte counts and times come from the CLI's --trace.
//
// ktrb583-bench-write [--cli PATH] [--parts a,b,c] [--no-line-rate] [--ways wait,sleep] [--latencies 16,1]
// Not a test: nothing here passes or fails on speed.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "FullImageFolder.h"

extern char** environ;

namespace {

constexpr int kBitsPerByte = 10;           // start bit, 8 data bits, one stop bit
constexpr std::size_t kBlockBytes = 134;   // a programming block on the line
constexpr std::size_t kEndBlockBytes = 6;  // the end block: 50 FF FF FF FF B4
constexpr int kFullImageBlocks = 4096;     // blocks of a 512 KiB image

struct Run {
    double wallSeconds = 0;      // from spawning the CLI to its exit
    double lineSeconds = 0;      // ideal line time of every byte in the trace
    double transferSeconds = 0;  // first block sent to the end block's acknowledge
    long blocks = 0;             // programming blocks sent
    long bytesSent = 0;
    long bytesReceived = 0;
    long maxRssKiB = 0;
    int exitCode = -1;
};

// What the trace says: byte counts at their rates, and the transfer's span.
void ReadTrace(const std::string& path, Run& run)
{
    std::ifstream in(path);
    std::string line;
    double firstBlock = -1;
    bool endBlockSent = false;
    while (std::getline(in, line)) {
        // "   0.012345 TX  9600 bit/s    1: 00"
        std::istringstream fields(line);
        double seconds = 0;
        std::string direction;
        long rate = 0;
        std::string unit;
        std::string countText;
        if (!(fields >> seconds >> direction >> rate >> unit >> countText) || rate <= 0) continue;
        const long count = std::stol(countText);
        std::string firstByte;
        fields >> firstByte;
        run.lineSeconds += static_cast<double>(count) * kBitsPerByte / static_cast<double>(rate);
        if (direction == "TX") {
            run.bytesSent += count;
            if (static_cast<std::size_t>(count) == kBlockBytes && firstByte == "50") {
                ++run.blocks;
                if (firstBlock < 0) firstBlock = seconds;
            }
            endBlockSent = static_cast<std::size_t>(count) == kEndBlockBytes && firstByte == "50";
        } else {
            run.bytesReceived += count;
            if (endBlockSent && firstBlock >= 0) {
                run.transferSeconds = seconds - firstBlock;
                endBlockSent = false;
            }
        }
    }
}

Run RunCli(const std::string& cli, const std::string& file, const std::string& way, bool lineRate,
           const std::string& tracePath, int adapterLatencyMs = 0)
{
    std::vector<std::string> args{cli, "write", file, "--poll=" + way, "--trace", tracePath, "--simulate"};
    std::string faults = lineRate ? "line-rate" : "";
    if (adapterLatencyMs > 0) faults += ",adapter-latency=" + std::to_string(adapterLatencyMs);
    args.push_back(faults);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, cli.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        throw std::runtime_error("cannot start " + cli);
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) throw std::runtime_error("wait4 failed");
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.maxRssKiB = usage.ru_maxrss;  // KiB on Linux
    ReadTrace(tracePath, run);
    return run;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string cli = KTRB_CLI_PATH;
    std::string parts = "a,b,c";
    std::vector<std::string> ways{"wait", "sleep"};
    std::vector<int> latencies{16, 1};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--cli" && i + 1 < argc) {
            cli = argv[++i];
        } else if (arg == "--parts" && i + 1 < argc) {
            parts = argv[++i];
        } else if (arg == "--no-line-rate") {
            parts = "b";
        } else if (arg == "--latencies" && i + 1 < argc) {
            latencies.clear();
            std::istringstream list(argv[++i]);
            for (std::string ms; std::getline(list, ms, ',');) latencies.push_back(std::stoi(ms));
        } else if (arg == "--ways" && i + 1 < argc) {
            ways.clear();
            std::istringstream list(argv[++i]);
            for (std::string w; std::getline(list, w, ',');) ways.push_back(w);
        } else {
            std::fprintf(stderr,
                         "usage: %s [--cli PATH] [--parts a,b,c] [--no-line-rate] [--ways wait,sleep] "
                         "[--latencies 16,1]\n",
                         argv[0]);
            return 2;
        }
    }

    const ktrb::bench::FullImageFolder folder = ktrb::bench::MakeFullImageFolder("ktrb-bench-write-");
    if (folder.dir.empty()) return 1;
    const std::string& dir = folder.dir;
    const std::string& file = folder.file;

    std::printf("ktrb583-cli write of a full 512 KiB image (%d blocks) to the simulated radio\n", kFullImageBlocks);
    int failures = 0;
    auto report = [&failures](const char* what, const std::string& way, const Run& run) {
        if (run.exitCode != 0 || run.blocks != kFullImageBlocks) {
            ++failures;
            std::printf("%-26s --poll=%-5s  FAILED: exit %d, %ld blocks sent\n", what, way.c_str(), run.exitCode,
                        run.blocks);
            return false;
        }
        return true;
    };

    const auto part = [&parts](char letter) { return parts.find(letter) != std::string::npos; };
    for (const std::string& way : part('b') ? ways : std::vector<std::string>{}) {
        const Run run = RunCli(cli, file, way, false, dir + "/trace-" + way + ".txt");
        if (!report("(b) no emulation", way, run)) continue;
        std::printf("(b) no emulation           --poll=%-5s  %8.0f blocks/s  (transfer %.3f s, whole write %.3f s, "
                    "peak RSS %ld KiB)\n",
                    way.c_str(), static_cast<double>(run.blocks) / run.transferSeconds, run.transferSeconds,
                    run.wallSeconds, run.maxRssKiB);
        std::fflush(stdout);
    }
    if (part('a')) {
        for (const std::string& way : ways) {
            const Run run = RunCli(cli, file, way, true, dir + "/trace-line-" + way + ".txt");
            if (!report("(a) line-rate emulation", way, run)) continue;
            std::printf("(a) line-rate emulation    --poll=%-5s  %6.4f of line time  (whole write %.1f s, line time "
                        "%.1f s for %ld bytes sent, %ld received; transfer %.1f s; peak RSS %ld KiB)\n",
                        way.c_str(), run.wallSeconds / run.lineSeconds, run.wallSeconds, run.lineSeconds, run.bytesSent,
                        run.bytesReceived, run.transferSeconds, run.maxRssKiB);
            std::fflush(stdout);
        }
    }
    if (part('c')) {
        for (const int latency : latencies) {
            const std::string way = ways.front();
            const Run run =
                RunCli(cli, file, way, true, dir + "/trace-latency-" + std::to_string(latency) + ".txt", latency);
            if (!report("(c) adapter latency", way, run)) continue;
            std::printf("(c) adapter latency %3d ms --poll=%-5s  %6.4f of line time  (whole write %.1f s, line time "
                        "%.1f s; transfer %.1f s, %.2f ms a block)\n",
                        latency, way.c_str(), run.wallSeconds / run.lineSeconds, run.wallSeconds, run.lineSeconds,
                        run.transferSeconds, 1000 * run.transferSeconds / static_cast<double>(run.blocks));
            std::fflush(stdout);
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return failures == 0 ? 0 : 1;
}
