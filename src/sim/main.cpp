// ktrb583-sim: a simulated QV-614 radio in boot mode behind a pseudo-terminal.

#include <CLI/CLI.hpp>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "sim/CommandLine.h"
#include "sim/posix/SimulatedRadio.h"

namespace {

std::atomic<ktrb::sim::SimulatedRadio*> gRadio{nullptr};  // for the signal handler only

extern "C" void OnStopSignal(int)
{
    if (auto* radio = gRadio.load()) radio->RequestStop();
}

void AddOptions(CLI::App& app, ktrb::sim::CommandLine& line)
{
    app.add_option("--link", line.link, "Path of the symbolic link to the simulated port")
        ->required()
        ->type_name("PATH");
    app.add_option("--sync-rates", line.syncRates, "Bit rates at which the 0x00 sync is answered (default 9600)")
        ->type_name("RATE[:RATE...]");
    app.add_flag("--silent", line.silent, "Never answer anything");
    app.add_option("--bad-e6", line.badE6, "Answer 0x55 with this byte instead of 0xE6")->type_name("BYTE");
    app.add_option("--nak-block", line.nakBlock, "Answer programming block N with 0x15")->type_name("N");
    app.add_option("--unplug-after-block", line.unplugAfterBlock, "Pull the cable after acknowledging block N")
        ->type_name("N");
    app.add_option("--ack-error", line.ackError, "Answer command CMD with 0x90 and error code CODE")
        ->type_name("CMD:CODE");
    app.add_option("--slow40", line.slow40, "Seconds to wait before acknowledging 0x40")->type_name("SECONDS");
    app.add_option("--noise", line.noise, "Garbage bytes waiting before the handshake")->type_name("N");
    app.add_option("--lose-reply", line.loseReply, "Lose the reply to command CMD once (0x50: the end block's)")
        ->type_name("CMD");
    app.add_flag("--line-rate", line.lineRate, "Take 10 bits per byte at the writer's bit rate");
    app.add_option("--adapter-latency", line.adapterLatency,
                   "Hand replies over as a USB adapter with this latency timer does: when MS have passed since the "
                   "last hand-over or 62 bytes wait (FTDI's default is 16; 0, the default: at once)")
        ->type_name("MS");
    app.add_option("--sessions", line.sessions, "Attempts to serve before exiting (default 1)")->type_name("N");
    app.add_option("--dump", line.dump, "File to write the flash into at exit")->type_name("FILE");
    app.add_option("--report", line.report, "File to write a JSON summary into at exit")->type_name("FILE");
}

void InstallStopHandlers()
{
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Simulated QV-614 radio in boot mode, on a pseudo-terminal", "ktrb583-sim"};
    app.set_version_flag("--version", KTRB_PRODUCT_NAME " " KTRB_PRODUCT_VERSION, "Print the product name and version");
    ktrb::sim::CommandLine commandLine;
    AddOptions(app, commandLine);
    CLI11_PARSE(app, argc, argv);

    ktrb::sim::SimOptions options;
    std::string error;
    if (!ktrb::sim::ToOptions(commandLine, options, error)) {
        std::cerr << "ktrb583-sim: " << error << "\n";
        return 2;
    }

    ktrb::sim::SimulatedRadio radio(options);
    gRadio.store(&radio);
    InstallStopHandlers();
    if (!radio.Open(commandLine.link, error)) {
        std::cerr << "ktrb583-sim: " << error << "\n";
        return 1;
    }
    std::cout << radio.SlavePath() << "\nready" << std::endl;

    radio.Run();

    int status = 0;
    if (!commandLine.dump.empty()) {
        const auto flash = radio.Flash();
        if (!WriteFile(commandLine.dump, std::string(flash.begin(), flash.end()))) {
            std::cerr << "ktrb583-sim: cannot write " << commandLine.dump << "\n";
            status = 1;
        }
    }
    if (!commandLine.report.empty() && !WriteFile(commandLine.report, radio.Report().ToJson())) {
        std::cerr << "ktrb583-sim: cannot write " << commandLine.report << "\n";
        status = 1;
    }
    gRadio.store(nullptr);
    return status;
}
