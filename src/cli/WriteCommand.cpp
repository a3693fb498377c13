// write FILE --port PORT [--retries N] [--trace FILE] [--simulate [FAULTS]]:
// writes a firmware file into the radio, as the window's WRITE button does.
#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

#include "cli/Command.h"
#include "cli/CtrlC.h"
#include "cli/LineTrace.h"
#include "cli/ShownDevicePath.h"
#include "cli/Terminal.h"
#include "cli/TerminalWriteUi.h"
#include "cli/WriteSimulation.h"
#include "image/ImageFile.h"
#include "radio/BootLink.h"
#include "radio/PollingHost.h"
#include "radio/ProgramImage.h"
#include "radio/WriteFirmware.h"
#include "serial/PortMap.h"
#include "serial/TCRsDrv.h"
#include "sim/Faults.h"

namespace ktrb::cli {

namespace {

constexpr int kExitSumsDiffer = 3;   // written, but the radio's sum is not the image's
constexpr int kExitWriteFailed = 4;  // the radio did not answer, or an attempt failed
constexpr int kExitCancelled = 130;  // Ctrl-C, as a shell reports SIGINT

// Set by Ctrl-C; the host turns it into the Cancel button (ConnectCtrlC).
std::atomic<bool> gInterrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onInterrupt(int)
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
        previous_ = std::signal(SIGINT, onInterrupt);
    }
    ~InterruptGuard() { std::signal(SIGINT, previous_ == SIG_ERR ? SIG_DFL : previous_); }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
    void (*previous_)(int) = SIG_DFL;
};

// The eight hex digits of a sum text, or empty when it holds none.
std::string sumDigits(const std::string& text)
{
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        run = std::isxdigit(static_cast<unsigned char>(text[i])) ? run + 1 : 0;
        if (run == 8 && (i + 1 == text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])))) {
            return text.substr(i - 7, 8);
        }
    }
    return {};
}

// What a Ctrl-C left behind, by how far the radio got.
std::string CancelledText(Programming reached)
{
    switch (reached) {
    case Programming::NotBegun:
        break;
    case Programming::Begun:
        return "cancelled (Ctrl-C); the radio is not completely written: write it again";
    case Programming::Done:
        return "cancelled (Ctrl-C); the image was programmed and acknowledged, but the radio's sum was not read";
    }
    return "cancelled (Ctrl-C); the write did not finish";
}

class WriteCommand : public Command {
public:
    void Setup(CLI::App& app) override
    {
        app.add_option("FILE", file_, "Firmware file, plain or enciphered")->required();
        app.add_option("--port", port_, "Serial port: COMn, a port number, or a device path such as /dev/ttyUSB0");
        app.add_option("--retries", retries_,
                       "Attempts to start again after a failed one (default 0). Before each, the steps that "
                       "restart the radio in its boot mode are shown and, when standard input is a terminal, "
                       "Enter starts the attempt (Ctrl-C gives up); otherwise it starts at once")
            ->check(CLI::Range(0, 1000));
        app.add_option("--poll", poll_,
                       "How the reply wait pauses when nothing has arrived: wait (for input, up to 10 ms; the "
                       "default) or sleep (10 ms); default from KTRB583_POLL")
            ->check(CLI::IsMember({"wait", "sleep"}));
        app.add_option("--trace", traceFile_, "Log every chunk sent and received, with time and bit rate, to FILE");
        simulateOption_ = app.add_option("--simulate", faults_,
                       std::string("Write to a simulated radio inside this program; FAULTS is a comma list of: ") +
                           sim::kFaultList)
            ->expected(0, 1)
            ->default_str("");
    }

    int Run(CommandContext& context) override
    {
        const bool simulate = simulateOption_->count() > 0;
        if (simulate == !port_.empty()) {
            return Fail(context, simulate ? "--port and --simulate exclude each other"
                                          : "--port is required (or --simulate for a simulated radio)");
        }
        ProgramState& state = context.state;

        // The file first: a file that cannot be read sends nothing.
        ImageFile image;
        try {
            ProgramState scratch;
            image = ReadImageFile(file_, scratch);
            (void)CheckedLastBlockNumber(image, file_);
        } catch (const ImageError& e) {
            return Fail(context, e.what());
        }

        std::unique_ptr<WriteSimulation> simulation;
        std::string portOverride;
        std::string portShown = port_;
        if (simulate) {
            std::string error;
            simulation = WriteSimulation::Start(faults_, retries_, error);
            if (!simulation) return Fail(context, error);
            portOverride = simulation->PortPath();
            portShown = "a simulated radio";
        } else if (!resolvePort(state, portOverride, portShown)) {
            return Fail(context, "--port: expected COMn, a port number or a device path, not \"" + port_ + "\"");
        }

        LineTrace trace;
        if (!traceFile_.empty()) {
            std::string error;
            if (!trace.Open(traceFile_, error)) return Fail(context, error);
        }

        state.ProductName = KTRB_PRODUCT_NAME;
        state.SelectedFile = file_;
        char sum[16];
        std::snprintf(sum, sizeof sum, "%08X", static_cast<unsigned>(SumImage(*image.image)));
        context.out << "Writing " << file_ << " (sum " << sum << ", " << image.LastBlockNumber() + 1
                    << " blocks) to " << portShown << std::endl;

        InterruptGuard interruptGuard;
        PollingHost host(state);
        ConnectCtrlC(host, state, gInterrupted);
        BootLink link(state, host, SystemPortFactory());
        if (const std::optional<IdlePoll> way = ParseIdlePoll(poll_)) link.SetIdlePoll(*way);
        if (!portOverride.empty()) link.SetPortOverride(portOverride);
        if (!traceFile_.empty()) link.SetTrace(&trace);

        TerminalWriteUi::WaitForEnter waitForEnter;
        if (IsTerminal(context.in)) waitForEnter = [] { return WaitForEnter(gInterrupted) == EnterWait::Pressed; };
        TerminalWriteUi ui(context.out, context.err, IsTerminal(context.out), retries_, gInterrupted,
                           std::move(waitForEnter));
        WriteProcedure procedure(link, ui);
        procedure.Run();
        if (simulation) simulation->Finish();

        switch (procedure.Outcome()) {
        case WriteOutcome::Written:
            // A Ctrl-C that came after the write had succeeded changes nothing.
            return reportSums(context, state, simulation.get(), *image.image);
        case WriteOutcome::FileError:
            return kExitFailure;  // told through ShowError; nothing was sent
        case WriteOutcome::FileErrorInTransfer:
            return kExitWriteFailed;
        case WriteOutcome::Stopped:
        case WriteOutcome::GaveUp:
            if (gInterrupted) {
                context.err << "ktrb583-cli: " << CancelledText(procedure.ProgrammingReached()) << std::endl;
                return kExitCancelled;
            }
            break;
        case WriteOutcome::None:
            break;
        }
        return kExitWriteFailed;
    }

private:
    bool resolvePort(ProgramState& state, std::string& portOverride, std::string& portShown) const
    {
        std::string upper = port_;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::optional<std::int32_t> number = ComNameNumber(upper);
        if (!number && !port_.empty() && port_.find_first_not_of("0123456789") == std::string::npos &&
            port_.size() <= 8) {
            number = std::stoi(port_);
        }
        if (number) {
            state.ComPortNo = *number;
            portShown = "COM" + std::to_string(*number);
            if (const auto path = ShownDevicePath(*number)) portShown += " (" + *path + ")";
            return *number > 0;
        }
        if (port_.find('/') != std::string::npos || port_.find('\\') != std::string::npos) {
            portOverride = port_;
            return true;
        }
        return false;
    }

    int reportSums(CommandContext& context, const ProgramState& state, WriteSimulation* simulation,
                   const MemoryImage& image)
    {
        // The sums themselves were shown as the write read them.
        const std::string pc = sumDigits(state.PcSumText);
        const std::string chip = sumDigits(state.ChipSumText);
        int code = kExitSuccess;
        if (chip.empty()) {
            context.out << "The radio did not report its sum: the write cannot be confirmed." << std::endl;
            code = kExitSumsDiffer;
        } else if (pc == chip) {
            context.out << "The sums match." << std::endl;
        } else {
            context.out << "The sums differ: the radio does not hold the image." << std::endl;
            code = kExitSumsDiffer;
        }
        if (simulation != nullptr) {
            const std::vector<std::uint8_t> flash = simulation->Flash();
            std::size_t first = 0;
            while (first < image.size() && first < flash.size() && flash[first] == image[first]) ++first;
            if (flash.size() == image.size() && first == image.size()) {
                context.out << "The simulated radio's memory equals the image." << std::endl;
            } else {
                char where[64];
                std::snprintf(where, sizeof where, "first difference at 0x%05zX", first);
                context.out << "The simulated radio's memory differs from the image (" << where << ")." << std::endl;
                code = kExitSumsDiffer;
            }
            context.out << simulation->Summary() << std::endl;
        } else if (code == kExitSuccess) {
            context.out << "Now disconnect the DC cable, then the USB cable from the radio." << std::endl;
        }
        return code;
    }

    std::string file_;
    std::string port_;
    int retries_ = 0;
    std::string traceFile_;
    std::string poll_;
    std::string faults_;
    CLI::Option* simulateOption_ = nullptr;
};

[[maybe_unused]] const bool registered = RegisterCommand<WriteCommand>(
    "write", "Write a firmware file into the radio (or, with --simulate, into a simulated one)", 50);

}  // namespace

}  // namespace ktrb::cli
