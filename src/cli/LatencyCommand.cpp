// latency PORT [--set MS]: the latency timer of the USB adapter behind a
// port (FTDI's), which holds every reply of the radio up to that long, and
// with --set a new value for it.
#include <optional>
#include <string>

#include "cli/Commands.h"
#include "cli/LatencyAdvice.h"
#include "cli/LatencyFix.h"
#include "serial/AdapterLatency.h"
#include "writer/PortTarget.h"

namespace ktrb::cli {

namespace {

// Without --set it prints the adapter's current latency. With --set it tries to change it, and
// where the system refuses, it may run itself again as administrator with the same arguments.
class LatencyCommand : public Command {
public:
    void Setup(CLI::App& app) override
    {
        app.add_option("PORT", port_, "Serial port: COMn, a port number, or a device path such as /dev/ttyUSB0")
            ->required();
        // CLI::Range rejects values outside kMinAdapterLatencyMs to kMaxAdapterLatencyMs before
        // Run, so SetAdapterLatency only ever gets a value in that range.
        app.add_option("--set", set_,
                       "Set the latency timer to MS milliseconds (1 is best for writing). Linux: writes sysfs' "
                       "latency_timer, which needs root; Windows: writes the FTDI driver's LatencyTimer, asking for "
                       "administrator rights when needed; the cable must then be plugged in again")
            ->type_name("MS")
            ->check(CLI::Range(kMinAdapterLatencyMs, kMaxAdapterLatencyMs));
    }

    int Run(CommandContext& context) override
    {
        // Nothing comes back for a text that is not COMn, a port number or a device path.
        const std::optional<PortTarget> target = PortTargetFor(port_);
        if (!target) return Fail(context, "expected COMn, a port number or a device path, not \"" + port_ + "\"");
        const std::string port = LatencyPortName(*target);
        const std::string noTimer = target->label + ": the port has no latency timer (only FTDI adapters have one)";
        // set_ is empty when --set was not given, so the command only reads.
        if (!set_) {
            const std::optional<int> latency = ReadAdapterLatency(port);
            if (!latency) return Fail(context, noTimer);
            context.out << target->label << ": " << LatencyText(*latency) << '\n';
            return kExitSuccess;
        }

        const LatencyChange change = SetAdapterLatency(port, *set_);
        // Done, NoTimer and Failed each end the command here; only NotAllowed falls through to the
        // elevation attempt below.
        switch (change.outcome) {
            case LatencyChange::Outcome::Done: return Changed(context, target->label, "");
            case LatencyChange::Outcome::NoTimer: return Fail(context, noTimer);
            case LatencyChange::Outcome::Failed:
                return Fail(context, target->label + ": cannot set the latency timer: " + change.detail);
            case LatencyChange::Outcome::NotAllowed: break;
        }
        std::string how;
        // The program reruns itself only when it lacks the rights. A refusal despite the rights
        // goes straight to the message with no "how".
        if (!HasAdministratorRights()) {
            const std::optional<int> exitCode =
                RunAsAdministrator({"latency", port_, "--set", std::to_string(*set_)}, how);
            if (exitCode == kExitSuccess) return Changed(context, target->label, " (as administrator)");
            // When no exit code comes back, how keeps the reason RunAsAdministrator gave; a
            // failing exit code replaces it with that code.
            if (exitCode) how = "run as administrator, the command ended with exit code " + std::to_string(*exitCode);
        }
        std::string message = target->label + ": only an administrator may change the latency timer (" + change.detail +
                              ")" + (how.empty() ? "" : ": " + how);
        if (const std::string lasting = LastingLatencyFix(); !lasting.empty()) message += "; " + lasting;
        return Fail(context, message);
    }

private:
    // Prints, for example, "COM3: latency timer set to 1 ms (as administrator)", followed by what
    // AfterLatencyChange says must be done for the driver to use the value, when it says anything.
    int Changed(CommandContext& context, const std::string& label, const std::string& how) const
    {
        context.out << label << ": latency timer set to " << *set_ << " ms" << how;
        if (const std::string after = AfterLatencyChange(); !after.empty()) context.out << "; " << after;
        context.out << '\n';
        return kExitSuccess;
    }

    std::string port_;
    std::optional<int> set_;
};

}  // namespace

std::unique_ptr<Command> MakeLatencyCommand() { return std::make_unique<LatencyCommand>(); }

}  // namespace ktrb::cli
