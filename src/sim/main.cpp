// ktrb583-sim: a simulated QV-614 radio in boot mode behind a pseudo-terminal.

#include <CLI/CLI.hpp>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "cli/HelpFormatter.h"
#include "sim/CommandLine.h"
#include "sim/posix/SimulatedRadio.h"

namespace {

// The exit status, as the manual page lists it (packaging/man/ktrb583-sim.h2m).
constexpr const char* kProgramName = "ktrb583-sim";
constexpr int kExitServed = 0;   // the attempts were served, or a signal ended the radio
constexpr int kExitTrouble = 1;  // the link could not be made, or --dump or --report not written
constexpr int kExitUsage = 2;    // bad usage

// Set to the radio just before the stop handlers are installed, and cleared after the run, before
// main returns.
std::atomic<ktrb::sim::SimulatedRadio*> gRadio{nullptr};  // for the signal handler only

// Does nothing but load the pointer and ask the radio to stop. A signal that comes while no radio
// is registered is ignored.
extern "C" void OnStopSignal(int)
{
    if (auto* radio = gRadio.load()) radio->RequestStop();
}

// CLI11 writes each parsed value into its CommandLine field during parse. Only --link is required,
// and ToOptions checks the values' meaning later.
void AddOptions(CLI::App& app, ktrb::sim::CommandLine& line)
{
    app.add_option("--link", line.link, "Path of the symbolic link to the simulated port (required)")
        ->required()
        ->option_text("PATH");
    app.add_option("--sync-rates", line.syncRates, "Bit rates at which the 0x00 sync is answered (default 9600)")
        ->option_text("RATE[:RATE...]");
    app.add_flag("--silent", line.silent, "Never answer anything");
    app.add_option("--bad-e6", line.badE6, "Answer 0x55 with this byte instead of 0xE6")->option_text("BYTE");
    app.add_option("--nak-block", line.nakBlock, "Answer programming block N with 0x15")->option_text("N");
    app.add_option("--unplug-after-block", line.unplugAfterBlock, "Pull the cable after acknowledging block N")
        ->option_text("N");
    app.add_option("--ack-error", line.ackError, "Answer command CMD with 0x90 and error code CODE")
        ->option_text("CMD:CODE");
    app.add_option("--slow40", line.slow40, "Seconds to wait before acknowledging 0x40")->option_text("SECONDS");
    app.add_option("--noise", line.noise, "Garbage bytes waiting before the handshake")->option_text("N");
    app.add_option("--lose-reply", line.loseReply, "Lose the reply to command CMD once (0x50: the end block's)")
        ->option_text("CMD");
    app.add_flag("--line-rate", line.lineRate, "Take 10 bits per byte at the writer's bit rate");
    app.add_option("--adapter-latency", line.adapterLatency,
                   "Hand replies over as a USB adapter with this latency timer does: when MS have passed since the "
                   "last hand-over or 62 bytes wait (FTDI's default is 16; 0, the default: at once)")
        ->option_text("MS");
    app.add_option("--sessions", line.sessions, "Attempts to serve before exiting (default 1)")->option_text("N");
    app.add_option("--dump", line.dump, "File to write the flash into at exit")->option_text("FILE");
    app.add_option("--report", line.report, "File to write a JSON summary into at exit")->option_text("FILE");
}

void InstallStopHandlers()
{
    // sa_flags stays zero, so SA_RESTART is not set, and a blocking call that the signal
    // interrupts returns with EINTR. The empty mask blocks no other signals while the handler
    // runs.
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // The same handler serves termination, Ctrl-C and a hang-up.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    // The file is truncated, and the stream's state is read after close. A failure to open, write
    // or flush therefore shows as false.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

// The steps run in a fixed order: parse, check the options, build and register the radio, install
// the handlers, open the link, announce it, serve, then write the dump and the report.
int main(int argc, char** argv)
{
    CLI::App app{"Simulated QV-614 radio in boot mode, on a pseudo-terminal", kProgramName};
    app.formatter(std::make_shared<ktrb::HelpFormatter>());
    app.set_version_flag("--version", KTRB_PRODUCT_NAME " " KTRB_PRODUCT_VERSION, "Print the product name and version");
    ktrb::sim::CommandLine commandLine;
    AddOptions(app, commandLine);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // app.exit prints the help or the version and returns its status.
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << kProgramName << ": " << e.what() << " (see " << kProgramName << " --help)\n";
        return kExitUsage;
    }

    ktrb::sim::SimOptions options;
    std::string error;
    // ToOptions turns the raw option texts into the radio's options, and a failure there counts as
    // bad usage.
    if (!ktrb::sim::ToOptions(commandLine, options, error)) {
        std::cerr << kProgramName << ": " << error << "\n";
        return kExitUsage;
    }

    ktrb::sim::SimulatedRadio radio(options);
    // The radio is registered before the handlers exist, so a signal that comes at once already
    // has a radio to stop.
    gRadio.store(&radio);
    InstallStopHandlers();
    if (!radio.Open(commandLine.link, error)) {
        std::cerr << kProgramName << ": " << error << "\n";
        return kExitTrouble;
    }
    // The slave path and then "ready" are flushed by endl, so a process reading this output can
    // wait for "ready" before it opens the link.
    std::cout << radio.SlavePath() << "\nready" << std::endl;

    // Blocks this thread until the attempts are served or a stop signal ends the radio.
    radio.Run();

    // The report is tried even when the dump failed. Either failure makes the exit status 1.
    int status = kExitServed;
    if (!commandLine.dump.empty()) {
        const auto flash = radio.Flash();
        if (!WriteFile(commandLine.dump, std::string(flash.begin(), flash.end()))) {
            std::cerr << kProgramName << ": cannot write " << commandLine.dump << "\n";
            status = kExitTrouble;
        }
    }
    if (!commandLine.report.empty() && !WriteFile(commandLine.report, radio.Report().ToJson())) {
        std::cerr << kProgramName << ": cannot write " << commandLine.report << "\n";
        status = kExitTrouble;
    }
    // Cleared before the radio is destroyed at the end of main, so a late signal finds no radio.
    gRadio.store(nullptr);
    return status;
}
