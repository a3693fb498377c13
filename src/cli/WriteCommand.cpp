// write FILE --port PORT [--port PORT...] [--all-cables] [--retries N] [--trace FILE]
//       [--simulate [FAULTS]...] [--json FILE]:
// writes a firmware file into the radio, as the window's WRITE button does,
// or into several radios side by side.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "cli/BatchWrite.h"
#include "cli/Command.h"
#include "cli/LiveBoard.h"
#include "cli/PortTarget.h"
#include "cli/PortWriter.h"
#include "cli/RadioResult.h"
#include "cli/ResultJson.h"
#include "cli/SummaryTable.h"
#include "cli/Terminal.h"
#include "cli/TerminalWriteUi.h"
#include "cli/WriteSimulation.h"
#include "image/ImageFile.h"
#include "radio/ProgramImage.h"
#include "radio/WriteFirmware.h"
#include "sim/Faults.h"

namespace ktrb::cli {

namespace {

// Set by Ctrl-C; the host turns it into the Cancel button (ConnectCtrlC).
std::atomic<bool> gInterrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnInterrupt(int)
{
    gInterrupted = true;
    std::signal(SIGINT, SIG_DFL);  // a second Ctrl-C ends the program at once
}

// Restores the previous SIGINT disposition when the write ends.
class InterruptGuard {
public:
    InterruptGuard()
    {
        gInterrupted = false;
        previous_ = std::signal(SIGINT, OnInterrupt);
    }
    ~InterruptGuard() { std::signal(SIGINT, previous_ == SIG_ERR ? SIG_DFL : previous_); }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
    void (*previous_)(int) = SIG_DFL;
};

// The trace file of one port among several: the port's name, made fit for
// a file name, before the extension ("trace.txt" gives "trace-COM33.txt").
std::string TraceFileFor(const std::string& path, const std::string& label)
{
    std::string name;
    for (const char c : label) {
        const bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.';
        if (plain || !name.empty()) name += plain ? c : '_';
    }
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    const bool extension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return extension ? path.substr(0, dot) + "-" + name + path.substr(dot) : path + "-" + name;
}

class WriteCommand : public Command {
public:
    void Setup(CLI::App& app) override
    {
        app.add_option("FILE", file_, "Firmware file, plain or enciphered")->required();
        app.add_option("--port", ports_,
                       "Serial port: COMn, a port number, or a device path such as /dev/ttyUSB0. Give it once "
                       "per radio to write several side by side")
            ->allow_extra_args(false);
        app.add_flag("--all-cables", allCables_,
                     "Write to every port that \"ports\" lists with an interface cable kind, side by side");
        app.add_option("--retries", retries_,
                       "Attempts to start again after a failed one, per radio (default 0). With one radio, "
                       "before each the steps that restart the radio in its boot mode are shown and, when "
                       "standard input is a terminal, Enter starts the attempt (Ctrl-C gives up); otherwise it "
                       "starts at once. With several radios nobody is asked: the next attempt starts at once")
            ->check(CLI::Range(0, 1000));
        app.add_option("--poll", poll_,
                       "How the reply wait pauses when nothing has arrived: wait (for input, up to 10 ms; the "
                       "default) or sleep (10 ms); default from KTRB583_POLL")
            ->check(CLI::IsMember({"wait", "sleep"}));
        app.add_option("--trace", traceFile_,
                       "Log every chunk sent and received, with time and bit rate, to FILE (with several "
                       "radios, one file each, the port's name before the extension: FILE-COM33.txt)");
        app.add_option("--json", jsonFile_,
                       "Write the result as one JSON document to FILE (- for standard output; the rest of "
                       "the output then goes to standard error)");
        simulateOption_ =
            app.add_option("--simulate", faults_,
                           std::string("Write to a simulated radio inside this program; FAULTS is a comma list of: ") +
                               sim::kFaultList + ". Give it once per simulated radio to write several side by side")
                ->expected(0, 1)
                ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
                ->allow_extra_args(false)
                ->default_str("");
    }

    int Run(CommandContext& context) override
    {
        // With the JSON on standard output, everything else goes to standard error.
        std::ostream& human = jsonFile_ == "-" ? context.err : context.out;

        std::vector<PortTarget> targets;
        if (const std::string usage = ChooseTargets(targets); !usage.empty()) return Fail(context, usage);

        // The file first, once for all: a file that cannot be read sends nothing.
        WriteReport report;
        report.file = file_;
        ImageFile image;
        try {
            ProgramState scratch;
            image = ReadImageFile(file_, scratch);
            report.blocks = CheckedLastBlockNumber(image, file_) + 1;
        } catch (const ImageError& e) {
            report.error = e.what();
            report.exitCode = kExitFailure;
            Fail(context, e.what());
            return Finish(context, report);
        }
        char sum[16];
        std::snprintf(sum, sizeof sum, "%08X", static_cast<unsigned>(SumImage(*image.image)));
        report.pcSum = sum;

        if (!jsonFile_.empty()) {
            std::string error;
            if (!json_.Open(jsonFile_, context.out, error)) return Fail(context, error);
        }
        if (targets.empty()) {
            report.error = "no port with an interface cable is listed (see ktrb583-cli ports)";
            report.exitCode = kExitWriteFailed;
            context.err << "ktrb583-cli: --all-cables: " << report.error << std::endl;
            return Finish(context, report);
        }

        // Every writer reads the file by the same absolute path, whatever
        // the working directory is when it reads.
        std::error_code ignored;
        settings_.file = std::filesystem::absolute(file_, ignored).string();
        if (settings_.file.empty()) settings_.file = file_;
        settings_.retries = retries_;
        settings_.blocks = report.blocks;
        settings_.poll = ParseIdlePoll(poll_);
        settings_.interrupted = &gInterrupted;
        std::vector<std::unique_ptr<PortWriter>> writers;
        for (PortTarget& target : targets) {
            auto writer = std::make_unique<PortWriter>(std::move(target), settings_);
            const std::string trace = traceFile_.empty() || targets.size() == 1
                                          ? traceFile_
                                          : TraceFileFor(traceFile_, writer->Target().label);
            std::string error;
            if (!writer->Prepare(trace, error)) {
                report.error = error;
                report.exitCode = kExitFailure;
                Fail(context, error);
                return Finish(context, report);
            }
            writers.push_back(std::move(writer));
        }

        if (writers.size() == 1) {
            human << "Writing " << file_ << " (sum " << sum << ", " << report.blocks << " blocks) to "
                  << writers.front()->Target().shown << std::endl;
            report.radios.push_back(WriteOne(context, human, *writers.front(), *image.image));
        } else {
            std::string names;
            for (const auto& writer : writers) names += (names.empty() ? "" : ", ") + writer->Target().label;
            human << "Writing " << file_ << " (sum " << sum << ", " << report.blocks << " blocks) to " << writers.size()
                  << " radios: " << names << std::endl;
            InterruptGuard interruptGuard;
            const bool live = IsTerminal(human) && EnableCursorMovement(human);
            LiveBoard board(human, context.err, live, [&human] { return TerminalColumns(human); });
            report.radios = RunBatch(writers, board, settings_, *image.image);
            human << '\n' << SummaryTable(report.radios) << std::flush;
        }
        report.exitCode = ExitCode(report.radios);
        return Finish(context, report);
    }

private:
    // The radios the command line names; a usage error in words, or "".
    std::string ChooseTargets(std::vector<PortTarget>& targets)
    {
        const std::size_t simulated = std::max(simulateOption_->count(), faults_.size());
        const int ways = (simulated > 0 ? 1 : 0) + (ports_.empty() ? 0 : 1) + (allCables_ ? 1 : 0);
        if (ways == 0) return "--port is required (or --simulate for a simulated radio)";
        if (ways > 1) {
            return simulated > 0 && !ports_.empty() ? "--port and --simulate exclude each other"
                                                    : "--all-cables excludes --port and --simulate";
        }
        for (std::size_t i = 0; i < simulated; ++i) {
            targets.push_back(SimulatedTarget(static_cast<int>(i) + 1, i < faults_.size() ? faults_[i] : ""));
        }
        for (const std::string& port : ports_) {
            std::optional<PortTarget> target = PortTargetFor(port);
            if (!target) return "--port: expected COMn, a port number or a device path, not \"" + port + "\"";
            targets.push_back(std::move(*target));
        }
        if (allCables_) targets = CablePortTargets();
        if (const std::optional<std::string> twice = DuplicatedPort(targets)) {
            return "--port: " + *twice + " is named twice (one writer per port)";
        }
        std::error_code error;
        if (!jsonFile_.empty() && jsonFile_ != "-" && std::filesystem::equivalent(jsonFile_, file_, error)) {
            return "--json: " + jsonFile_ + " is the firmware file";
        }
        return {};
    }

    // One radio, as ever: the terminal's face, Enter between attempts, the sums.
    RadioResult WriteOne(CommandContext& context, std::ostream& human, PortWriter& writer, const MemoryImage& image)
    {
        InterruptGuard interruptGuard;
        TerminalWriteUi::WaitForEnter waitForEnter;
        if (IsTerminal(context.in)) waitForEnter = [] { return WaitForEnter(gInterrupted) == EnterWait::Pressed; };
        TerminalWriteUi ui(human, context.err, IsTerminal(human), retries_, gInterrupted, std::move(waitForEnter));
        writer.Run(ui);
        RadioResult result = writer.Result(image);
        if (writer.Outcome() == WriteOutcome::Written) {
            // A Ctrl-C that came after the write had succeeded changes nothing.
            ReportSums(human, result);
        } else if (result.outcome == RadioOutcome::Cancelled) {
            context.err << "ktrb583-cli: " << CancelledText(writer.ProgrammingReached()) << std::endl;
        }
        return result;
    }

    // The verdict on the sums (the sums themselves were shown as the write read them).
    static void ReportSums(std::ostream& out, const RadioResult& result)
    {
        if (result.outcome == RadioOutcome::SumNotRead) {
            out << "The radio did not report its sum: the write cannot be confirmed." << std::endl;
        } else if (result.outcome == RadioOutcome::Written) {
            out << "The sums match." << std::endl;
        } else {
            out << "The sums differ: the radio does not hold the image." << std::endl;
        }
        if (result.memoryMatches) {
            if (*result.memoryMatches) {
                out << "The simulated radio's memory equals the image." << std::endl;
            } else {
                char where[64];
                std::snprintf(where, sizeof where, "first difference at 0x%05zX", result.firstMemoryDifference);
                out << "The simulated radio's memory differs from the image (" << where << ")." << std::endl;
            }
            out << result.simulationSummary << std::endl;
        } else if (result.outcome == RadioOutcome::Written) {
            out << "Now disconnect the DC cable, then the USB cable from the radio." << std::endl;
        }
    }

    // Writes the JSON document, when one was asked for; the exit code.
    int Finish(CommandContext& context, const WriteReport& report)
    {
        if (jsonFile_.empty()) return report.exitCode;
        std::string error;
        if (!json_.IsOpen() && !json_.Open(jsonFile_, context.out, error)) {
            Fail(context, error);
            return report.exitCode;
        }
        if (!json_.Write(ResultJson(report), error)) {
            Fail(context, error);
            return report.exitCode == kExitSuccess ? kExitFailure : report.exitCode;
        }
        return report.exitCode;
    }

    std::string file_;
    std::vector<std::string> ports_;
    bool allCables_ = false;
    int retries_ = 0;
    std::string traceFile_;
    std::string poll_;
    std::string jsonFile_;
    std::vector<std::string> faults_;
    CLI::Option* simulateOption_ = nullptr;
    WriteSettings settings_;
    JsonDestination json_;
};

[[maybe_unused]] const bool writeRegistered = RegisterCommand<WriteCommand>(
    "write", "Write a firmware file into the radio (or, with --simulate, into a simulated one)", 50);

}  // namespace

}  // namespace ktrb::cli
