// write FILE --port PORT [--port PORT...] [--all-cables] [--retries N] [--trace FILE]
//       [--simulate [FAULTS]...] [--json FILE]:
// writes a firmware file into the radio, as the window's WRITE button does,
// or into several radios side by side.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "cli/BoardWriteUi.h"
#include "cli/Commands.h"
#include "cli/ExitCode.h"
#include "cli/LatencyAdvice.h"
#include "cli/LiveBoard.h"
#include "cli/OutputFiles.h"
#include "cli/Printable.h"
#include "cli/ResultJson.h"
#include "cli/StopSignals.h"
#include "cli/SummaryTable.h"
#include "cli/Terminal.h"
#include "cli/TerminalWriteUi.h"
#include "image/FileCheck.h"
#include "image/ImageFile.h"
#include "radio/ProgramImage.h"
#include "serial/PortMap.h"
#include "sim/Faults.h"
#include "writer/BatchWrite.h"
#include "writer/PortTarget.h"
#include "writer/PortWriter.h"
#include "writer/RadioResult.h"
#include "writer/ShownDevicePath.h"

namespace ktrb::cli {

namespace {

// The exit codes, as write --help lists them.
constexpr const char* kExitCodesHelp =
    "Exit codes:\n"
    "  0    written, and every radio's sum matches the image's\n"
    "  2    bad usage, or a file that cannot be read (nothing sent)\n"
    "  3    written, but a radio's sum differs or was not read (or a simulated radio's memory differs)\n"
    "  4    a radio did not answer or an attempt failed, after the retries\n"
    "  5    written and the sums match, but the JSON document could not be written\n"
    "  129  cancelled by SIGHUP (a closed terminal or ssh session; not on Windows)\n"
    "  130  cancelled by Ctrl-C (SIGINT)\n"
    "  143  cancelled by SIGTERM (timeout, a CI cancel; not on Windows)\n"
    "With several radios the worst outcome decides: cancelled before 4, 4 before 3, 3 before 0.";

// "" for a way of waiting (--poll, KTRB583_POLL), else why not.
std::string PollProblem(const std::string& way)
{
    // An empty string means the way is accepted, which is what CLI11 takes as a pass for --poll;
    // ChooseTargets reuses it for the environment variable, so both give the same reason.
    return ParseIdlePoll(way) ? std::string() : "\"" + way + "\" is not a way of waiting (wait or sleep)";
}

// Setup binds each option to a member before parsing, and Run reads them afterwards. Run ends in
// Finish, except after a usage error or a JSON destination that cannot be opened; those return
// through Fail and write no document.
class WriteCommand : public Command {
public:
    void Setup(CLI::App& app) override
    {
        app.add_option("FILE", file_, "Firmware file, plain or enciphered")->required();
        // Each occurrence takes one value, so several radios need --port once per radio.
        app.add_option("--port", ports_,
                       "Serial port: COMn, a port number, or a device path such as /dev/ttyUSB0. Give it once "
                       "per radio to write several side by side")
            ->allow_extra_args(false)
            ->option_text("PORT");
        // strict_ is read only after the file has been read, and a refused file takes the same
        // path as an unreadable one.
        app.add_flag("--strict", strict_,
                     "Refuse a file in which \"check\" finds faults (record checksums, counts, end records, data "
                     "outside the image or written twice): nothing is sent, exit 2. Without it such a file is "
                     "written as it reads, after one line of warning");
        app.add_flag("--all-cables", allCables_,
                     "Write to every port that \"ports\" lists with an interface cable kind, side by side");
        // Values outside 0 to 1000 are refused at parsing. The count is per radio and goes both to
        // the writers and to the terminal face.
        app.add_option("--retries", retries_,
                       "Attempts to start again after a failed one, per radio (default 0). With one radio, "
                       "before each the steps that restart the radio in its boot mode are shown and, when "
                       "standard input is a terminal, Enter starts the attempt (Ctrl-C gives up); otherwise it "
                       "starts at once. With several radios nobody is asked: the next attempt starts at once")
            ->check(CLI::Range(0, 1000))
            ->option_text("N");
        app.add_option("--poll", poll_,
                       "How the reply wait pauses when nothing has arrived: wait (for input, up to 10 ms; the "
                       "default) or sleep (10 ms); default from KTRB583_POLL")
            ->check(PollProblem)
            ->option_text("WAY");
        // The Option pointer is kept so that CheckOutputs can tell from its count whether --trace
        // was given at all.
        traceOption_ =
            app.add_option("--trace", traceFile_,
                           "Log every chunk sent and received, with time and bit rate, to FILE (with several "
                           "radios, one file each, the port's name before the extension: FILE-COM33.txt)")
                ->option_text("FILE");
        jsonOption_ =
            app.add_option("--json", jsonFile_,
                           "Write the result as one JSON document to FILE (- for standard output; the rest of "
                           "the output then goes to standard error)")
                ->option_text("FILE");
        // expected(0, 1) lets --simulate stand without FAULTS, and TakeAll keeps one entry per
        // occurrence. A bare occurrence may leave no entry in faults_, so ChooseTargets also
        // counts radios from the option's count.
        simulateOption_ =
            app.add_option("--simulate", faults_,
                           std::string("Write to a simulated radio inside this program; FAULTS is a comma list of: ") +
                               sim::kFaultList + ". Give it once per simulated radio to write several side by side")
                ->expected(0, 1)
                ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
                ->allow_extra_args(false)
                ->default_str("")
                ->option_text("[FAULTS]");
        app.footer(kExitCodesHelp);
    }

    int Run(CommandContext& context) override
    {
        // Ctrl-C, SIGTERM and SIGHUP cancel the write from here on, and a
        // closed output stops nothing.
        StopSignals signals;
        // With the JSON on standard output, everything else goes to standard error.
        std::ostream& human = jsonFile_ == "-" ? context.err : context.out;

        std::vector<PortTarget> targets;
        // A usage error returns here, before the file is read, and Finish is never reached, so no
        // JSON document is written.
        if (const std::string usage = ChooseTargets(targets); !usage.empty()) return Fail(context, usage);

        // The file first, once for all: a file that cannot be read sends nothing.
        WriteReport report;
        report.file = file_;
        ImageFile image;
        try {
            ProgramState scratch;
            // ReadImageFile needs a ProgramState to work in; scratch is thrown away and only the
            // image is kept.
            image = ReadImageFile(file_, scratch);
            // The block count is the last block number plus one: a last block of 3 gives 4 blocks.
            report.blocks = CheckedLastBlockNumber(image, file_) + 1;
            // What the reader lets pass (record checksums, counts, ...):
            // told in one line, or a reason to refuse the file.
            if (const std::size_t findings = CheckImageFile(file_).size(); findings > 0) {
                // A count of 1 reads "1 finding", and a count of 3 reads "3 findings".
                const std::string counted = std::to_string(findings) + (findings == 1 ? " finding" : " findings");
                const std::string see = " (see ktrb583-cli check " + file_ + ")";
                // Under --strict the findings become an ImageError, so the refusal lands in the
                // catch below and nothing is sent.
                if (strict_) throw ImageError(file_, 0, counted + ", which --strict refuses" + see);
                context.err << "ktrb583-cli: warning: " << Printable(file_ + ": " + counted + see) << std::endl;
            }
        } catch (const ImageError& e) {
            report.error = e.what();
            report.exitCode = kExitFailure;
            // Fail's return value is not used here. Finish picks the exit code and, with --json,
            // opens the destination itself, because it is not open yet.
            Fail(context, e.what());
            return Finish(context, report);
        }
        const std::string sum = SumHex(SumImage(*image.image));
        report.pcSum = sum;

        // The destination is opened before any port, so one that cannot be opened stops the
        // command before anything is sent. Its temporary path is registered so that a second
        // Ctrl-C removes it.
        if (!jsonFile_.empty()) {
            std::string error;
            if (!json_.Open(jsonFile_, context.out, error)) return Fail(context, error);
            signals.RemoveOnSecondCtrlC(json_.TemporaryPath());
        }
        // Each --port and each --simulate adds a target, so only --all-cables can leave the list
        // empty. That case is reported as a failed write, not as a usage error.
        if (targets.empty()) {
            report.error = "no port with an interface cable is listed (see ktrb583-cli ports)";
            report.exitCode = kExitWriteFailed;
            context.err << "ktrb583-cli: --all-cables: " << report.error << std::endl;
            return Finish(context, report);
        }

        // Every writer reads the file by the same absolute path, whatever
        // the working directory is when it reads.
        std::error_code ignored;
        // On failure std::filesystem::absolute returns an empty path, and the name as given is
        // used instead.
        settings_.file = std::filesystem::absolute(file_, ignored).string();
        if (settings_.file.empty()) settings_.file = file_;
        settings_.retries = retries_;
        // The block count is captured by value, and the latency advice is worked out per target.
        settings_.remarkOnOpen = [blocks = report.blocks](const PortTarget& target) {
            return AdapterLatencyAdvice(target, blocks);
        };
        settings_.poll = ParseIdlePoll(poll_);
        // Both point into signals, which outlives the writers: the writers are declared later in
        // Run and are destroyed first.
        settings_.interrupted = &signals.Requested();
        settings_.cancelledBy = [&signals] { return signals.Name(); };
        std::vector<std::unique_ptr<PortWriter>> writers;
        // Index i pairs each target with its trace name; traceFiles_ stays empty without --trace.
        // A single Prepare failure ends the command before any radio is written.
        for (std::size_t i = 0; i < targets.size(); ++i) {
            auto writer = std::make_unique<PortWriter>(std::move(targets[i]), settings_);
            std::string error;
            if (!writer->Prepare(traceFiles_.empty() ? std::string() : traceFiles_[i], error)) {
                report.error = error;
                report.exitCode = kExitFailure;
                Fail(context, error);
                return Finish(context, report);
            }
            writers.push_back(std::move(writer));
        }

        const std::string writing =
            "Writing " + file_ + " (sum " + sum + ", " + std::to_string(report.blocks) + " blocks) to ";
        // One radio gets the terminal face, with Enter between attempts. Several radios run side
        // by side on a LiveBoard, where nobody is asked.
        if (writers.size() == 1) {
            human << Printable(writing + writers.front()->Target().shown) << std::endl;
            report.radios.push_back(WriteOne(context, human, *writers.front(), *image.image, signals));
        } else {
            std::string names;
            for (const auto& writer : writers) names += (names.empty() ? "" : ", ") + writer->Target().label;
            human << Printable(writing + std::to_string(writers.size()) + " radios: " + names) << std::endl;
            // live is true only when human is a terminal and cursor movement could be enabled.
            const bool live = IsTerminal(human) && EnableCursorMovement(human);
            LiveBoard board(human, context.err, live, [&human] { return TerminalColumns(human); });
            std::vector<std::size_t> lines;
            // lines[i] holds the board line of writers[i], and the face factory below looks it up
            // by the same index.
            for (const auto& writer : writers) lines.push_back(board.Add(writer->Target().label));
            board.Start();
            report.radios = RunBatch(
                writers,
                [&](const PortWriter&, std::size_t i) {
                    // Every face shares the one board and the one stop flag, with the same retry
                    // count.
                    return BoardFace(board, lines[i], retries_, signals.Requested());
                },
                *image.image);
            board.Stop();
            human << '\n' << SummaryTable(report.radios) << std::flush;
            context.err << SummaryFailures(report.radios) << std::flush;
        }
        // ExitCode folds the results into the worst outcome. A cancel then becomes the signal's
        // own code: 128 + 2 = 130 for SIGINT.
        report.exitCode = ExitCode(report.radios);
        if (report.exitCode == kExitCancelled) report.exitCode = signals.ExitCode();
        return Finish(context, report);
    }

private:
    // The radios the command line names; a usage error in words, or "".
    std::string ChooseTargets(std::vector<PortTarget>& targets)
    {
        // The environment variable is checked only when --poll is absent, and an empty value
        // counts as unset. A bad value is a usage error, just as a bad --poll is.
        const char* pollVariable = std::getenv(kIdlePollVariable);
        if (poll_.empty() && pollVariable != nullptr && *pollVariable != '\0') {
            if (const std::string problem = PollProblem(pollVariable); !problem.empty()) {
                return std::string(kIdlePollVariable) + ": " + problem;
            }
        }
        // Each way counts once however often it is given: --port COM3 --port COM4 is one way,
        // while --port COM3 --simulate is two and is refused.
        const std::size_t simulated = std::max(simulateOption_->count(), faults_.size());
        const int ways = (simulated > 0 ? 1 : 0) + (ports_.empty() ? 0 : 1) + (allCables_ ? 1 : 0);
        if (ways == 0) return "--port is required (or --simulate for a simulated radio)";
        if (ways > 1) {
            return simulated > 0 && !ports_.empty() ? "--port and --simulate exclude each other"
                                                    : "--all-cables excludes --port and --simulate";
        }
        for (std::size_t i = 0; i < simulated; ++i) {
            // Simulated radios are numbered from 1, and one without an entry in faults_ gets an
            // empty fault list.
            targets.push_back(SimulatedTarget(static_cast<int>(i) + 1, i < faults_.size() ? faults_[i] : ""));
        }
        for (const std::string& port : ports_) {
            std::optional<PortTarget> target = PortTargetFor(port);
            if (!target) return "--port: expected COMn, a port number or a device path, not \"" + port + "\"";
            // Only a target with a positive comPortNo is checked against the port map.
            if (target->comPortNo > 0 && !PortNumberReachable(target->comPortNo)) {
                return "--port: " + target->label + " lies beyond the port map (COM" +
                       std::to_string(kFirstPortNumber) + " to COM" + std::to_string(kLastPortNumber) +
                       ", see ktrb583-cli ports)";
            }
            targets.push_back(std::move(*target));
        }
        // --all-cables excludes the other ways, so targets is still empty here and is simply
        // replaced.
        if (allCables_) targets = CablePortTargets();
        // A port named twice is refused, because each port has exactly one writer.
        if (const std::optional<std::string> twice = DuplicatedPort(targets)) {
            return "--port: " + *twice + " is named twice (one writer per port)";
        }
        return CheckOutputs(targets);
    }

    // The files the write makes, before any is opened (fills traceFiles_).
    std::string CheckOutputs(const std::vector<PortTarget>& targets)
    {
        OutputFiles outputs;
        if (jsonOption_->count() > 0) outputs.json = jsonFile_;
        if (traceOption_->count() > 0) outputs.trace = traceFile_;
        std::vector<std::string> labels;
        for (const PortTarget& target : targets) labels.push_back(target.label);
        // PlanOutputs fills traceFiles_ by label; with several radios, --trace FILE.txt gives
        // FILE-COM33.txt for COM33.
        return PlanOutputs(file_, outputs, labels, traceFiles_);
    }

    // One radio, as ever: the terminal's face, Enter between attempts, the sums.
    RadioResult WriteOne(CommandContext& context, std::ostream& human, PortWriter& writer, const MemoryImage& image,
                         const StopSignals& signals)
    {
        const std::atomic<bool>& stop = signals.Requested();
        TerminalWriteUi::WaitForEnter waitForEnter;
        // Enter is awaited only when standard input is a terminal, and both Interrupted and Closed
        // give false, which gives up. Otherwise the function stays empty and the next attempt
        // starts at once.
        if (IsTerminal(context.in)) waitForEnter = [&stop] { return WaitForEnter(stop) == EnterWait::Pressed; };
        TerminalWriteUi ui(human, context.err, IsTerminal(human), retries_, stop, std::move(waitForEnter));
        // Run returns once the attempts are over; Result then judges the run against the image.
        writer.Run(ui);
        RadioResult result = writer.Result(image);
        // A Failed outcome prints nothing here, because the face has already sent each failed
        // attempt's reason to the error stream.
        if (result.outcome == RadioOutcome::Cancelled) {
            context.err << "ktrb583-cli: " << result.reason << std::endl;
        } else if (result.outcome != RadioOutcome::Failed) {
            // A Ctrl-C that came after the write had succeeded changes nothing.
            ReportSums(human, result);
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
        // memoryMatches carries the comparison of a simulated radio's memory with the image.
        if (result.memoryMatches) {
            if (*result.memoryMatches) {
                out << "The simulated radio's memory equals the image." << std::endl;
            } else {
                char where[64];
                // %05zX pads to at least five hex digits, so a difference at 0x1A3 reads 0x001A3.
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
        // Without --json, the report only supplies the exit code.
        if (jsonFile_.empty()) return report.exitCode;
        std::string error;
        // Early failures come here before Run has opened the destination, so it is opened now to
        // record them.
        if (!json_.IsOpen() && !json_.Open(jsonFile_, context.out, error)) {
            Fail(context, error);
            return report.exitCode;
        }
        if (!json_.Write(ResultJson(report), error)) {
            // A closed standard output drops the document as it drops the rest.
            if (jsonFile_ == "-" && ReaderGone(context.out)) return report.exitCode;
            Fail(context, error);
            // A failed document changes the exit code only after a full success, turning it into
            // kExitJsonFailed; any worse code is kept.
            if (report.exitCode != kExitSuccess) return report.exitCode;
            context.err << "ktrb583-cli: the JSON document was not written; the write itself succeeded (every "
                           "radio was written and its sum matches the image's)"
                        << std::endl;
            return kExitJsonFailed;
        }
        return report.exitCode;
    }

    std::string file_;
    std::vector<std::string> ports_;
    bool allCables_ = false;
    bool strict_ = false;
    int retries_ = 0;
    std::string traceFile_;
    std::vector<std::string> traceFiles_;  // per target, checked
    std::string poll_;
    std::string jsonFile_;
    CLI::Option* traceOption_ = nullptr;
    CLI::Option* jsonOption_ = nullptr;
    std::vector<std::string> faults_;
    CLI::Option* simulateOption_ = nullptr;
    // Filled in Run, then handed to each PortWriter as it is made.
    WriteSettings settings_;
    // Opened by Run or by Finish, whichever gets there first.
    JsonDestination json_;
};

}  // namespace

std::unique_ptr<Command> MakeWriteCommand() { return std::make_unique<WriteCommand>(); }

}  // namespace ktrb::cli
