/*
 * Runs one write to one port and turns how it ended into a RadioResult. The constructor fills the
 * program state from the target and settings, and Prepare, called before Run, starts a simulated
 * radio for a fault target and opens the trace file. Run builds a polling host and boot link,
 * sends the link's traffic to the trace, an optional observer and a one-time latency check, runs
 * the write procedure, and records its outcome, attempts, last failure and time taken. Result then
 * builds the report: it compares the radio's sum with the PC's and, for a simulation, its flash
 * with the image.
 */
#include "cli/PortWriter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "cli/CtrlC.h"
#include "cli/LatencyAdvice.h"
#include "cli/PortHints.h"
#include "radio/PollingHost.h"
#include "serial/TCRsDrv.h"

namespace ktrb::cli {

namespace {

// Hands every chunk to the traces that are there.
class TraceTee : public ByteTrace {
public:
    // Null entries are skipped, so optional traces can be passed as they are.
    TraceTee(std::initializer_list<ByteTrace*> traces)
    {
        for (ByteTrace* trace : traces) {
            if (trace != nullptr) traces_.push_back(trace);
        }
    }
    void OnSent(const std::uint8_t* data, std::size_t count, std::uint32_t baudRate) override
    {
        for (ByteTrace* trace : traces_) trace->OnSent(data, count, baudRate);
    }
    void OnReceived(const std::uint8_t* data, std::size_t count, std::uint32_t baudRate) override
    {
        for (ByteTrace* trace : traces_) trace->OnReceived(data, count, baudRate);
    }
    bool Empty() const { return traces_.empty(); }

private:
    std::vector<ByteTrace*> traces_;
};

// Looks at the latency timer of the port's USB adapter once, as the first
// byte goes out: then the port is open and the driver has been asked for
// low latency (Linux), so what it reads is what the write gets.
class LatencyCheck : public ByteTrace {
public:
    LatencyCheck(const PortTarget& target, int blocks, WriteUi& ui) : target_(target), blocks_(blocks), ui_(ui) {}
    void OnSent(const std::uint8_t*, std::size_t, std::uint32_t) override
    {
        // Only the first chunk sent triggers the check.
        if (done_) return;
        done_ = true;
        if (const std::optional<std::string> advice = AdapterLatencyAdvice(target_, blocks_)) ui_.Advise(*advice);
    }
    void OnReceived(const std::uint8_t*, std::size_t, std::uint32_t) override {}

private:
    // Held by reference; Run passes PortWriter's own target_, which outlives the check.
    const PortTarget& target_;
    int blocks_;
    WriteUi& ui_;
    bool done_ = false;
};

}  // namespace

std::unique_ptr<BootLink> MakeBootLink(ProgramState& state, Host& host, PortFactory ports)
{
    return std::make_unique<BootLink>(state, host, std::move(ports));
}

PortWriter::PortWriter(PortTarget target, const WriteSettings& settings)
    : target_(std::move(target)), settings_(settings)
{
    state_.ProductName = KTRB_PRODUCT_NAME;
    state_.SelectedFile = settings_.file;
    state_.ComPortNo = target_.comPortNo;
}

PortWriter::~PortWriter() = default;

bool PortWriter::Prepare(const std::string& tracePath, std::string& error)
{
    if (target_.faults) {
        // A simulation that cannot start fails the whole Prepare with its reason in error.
        simulation_ = WriteSimulation::Start(*target_.faults, settings_.retries, error);
        if (!simulation_) return false;
        // From here the link opens the simulation's port path, and the report names that path as
        // the device.
        target_.portOverride = simulation_->PortPath();
        target_.device = simulation_->PortPath();
    }
    if (!tracePath.empty()) {
        trace_ = std::make_unique<LineTrace>();
        if (!trace_->Open(tracePath, error)) return false;
    }
    return true;
}

void PortWriter::Run(WriteUi& ui, ByteTrace* observer)
{
    const auto start = std::chrono::steady_clock::now();
    PollingHost host(state_);
    // Ctrl-C is connected to the host and state for this run, through the flag shared in
    // settings_.interrupted.
    ConnectCtrlC(host, state_, *settings_.interrupted);
    std::optional<LatencyCheck> latencyCheck;
    // A simulated radio has no adapter, so it gets no latency check.
    if (!target_.faults) latencyCheck.emplace(target_, settings_.blocks, ui);
    // The tee and the latency check are declared before the link's block, so they outlive the link
    // that calls them.
    TraceTee tee{trace_.get(), observer, latencyCheck ? &*latencyCheck : nullptr};
    {
        const std::unique_ptr<BootLink> link =
            MakeBootLink(state_, host, simulation_ ? simulation_->Ports() : SystemPortFactory());
        if (settings_.poll) link->SetIdlePoll(*settings_.poll);
        if (!target_.portOverride.empty()) link->SetPortOverride(target_.portOverride);
        // With no trace, observer or check, the link gets no trace at all.
        if (!tee.Empty()) link->SetTrace(&tee);

        WriteProcedure procedure(*link, ui);
        procedure.Run();
        // The flag is read right after the procedure ends, so Cancelled reflects whether an
        // interruption had come by then.
        interruptedAtEnd_ = *settings_.interrupted;
        outcome_ = procedure.Outcome();
        programming_ = procedure.ProgrammingReached();
        attempts_ = procedure.Attempts();
        lastFailure_ = procedure.LastFailure();
        fileError_ = procedure.FileErrorText();
    }  // the port is closed here at the latest
    // Finished only after the link's destruction has closed the port.
    if (simulation_) simulation_->Finish();
    seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool PortWriter::Cancelled() const
{
    // Stopped or GaveUp counts as cancelled only when interrupted; otherwise the write failed.
    return (outcome_ == WriteOutcome::Stopped || outcome_ == WriteOutcome::GaveUp) && interruptedAtEnd_;
}

RadioResult PortWriter::Result(const MemoryImage& image) const
{
    RadioResult r;
    r.port = target_.label;
    r.device = target_.device;
    r.attempts = attempts_;
    char pcSum[16];
    // Eight hex digits and the terminating NUL fit in 16.
    std::snprintf(pcSum, sizeof pcSum, "%08X", static_cast<unsigned>(SumImage(image)));
    r.pcSum = pcSum;
    r.seconds = seconds_;
    if (lastFailure_) {
        r.step = lastFailure_->step;
        // Results of 0 and 1 give no radio code; above that, only the low byte is kept, so 0x1234
        // reports 0x34.
        if (lastFailure_->result > 1) r.radioCode = lastFailure_->result & 0xFF;
        if (lastFailure_->systemError != 0) r.portCode = lastFailure_->systemError;
        // The failure's own detail is preferred; FailureText is the fallback when it is empty.
        r.reason = lastFailure_->detail.empty() ? FailureText(*lastFailure_) : lastFailure_->detail;
        r.advice = PortErrorHint(lastFailure_->detail, lastFailure_->systemError);
    }

    switch (outcome_) {
        case WriteOutcome::Written: {
            r.radioSum = SumDigits(state_.ChipSumText);
            // An empty radio sum means it was not read. Equal sums give Written, different sums
            // give SumsDiffer. Failure fields from earlier attempts are cleared below, since the
            // write succeeded.
            r.outcome = r.radioSum.empty()      ? RadioOutcome::SumNotRead
                        : r.radioSum == r.pcSum ? RadioOutcome::Written
                                                : RadioOutcome::SumsDiffer;
            r.step.clear();
            r.radioCode.reset();
            r.portCode.reset();
            r.reason.clear();
            r.advice.clear();
            break;
        }
        case WriteOutcome::FileError:
        case WriteOutcome::FileErrorInTransfer:
            r.outcome = RadioOutcome::Failed;
            // Only FileError is marked as having sent nothing; FileErrorInTransfer stopped after
            // the transfer began.
            r.nothingSent = outcome_ == WriteOutcome::FileError;
            r.step = "ReadImageFile";
            r.radioCode.reset();
            r.portCode.reset();
            r.reason = fileError_;
            r.advice.clear();
            break;
        case WriteOutcome::Stopped:
        case WriteOutcome::GaveUp:
        case WriteOutcome::None:
            // None lands here too, and counts as Failed unless interrupted.
            r.outcome = Cancelled() ? RadioOutcome::Cancelled : RadioOutcome::Failed;
            if (r.outcome == RadioOutcome::Cancelled) {
                r.reason = CancelledText(programming_);
                r.advice.clear();
            }
            break;
    }

    if (simulation_) {
        const std::vector<std::uint8_t> flash = simulation_->Flash();
        const std::size_t common = std::min(flash.size(), image.size());
        // Compares the common prefix. With 1000 bytes each and the first difference at 512, this
        // gives 512. With no difference it equals common, and memoryMatches then also requires
        // equal sizes.
        r.firstMemoryDifference = static_cast<std::size_t>(
            std::mismatch(flash.begin(), flash.begin() + static_cast<std::ptrdiff_t>(common), image.begin()).first -
            flash.begin());
        r.memoryMatches = flash.size() == image.size() && r.firstMemoryDifference == common;
        r.simulationSummary = simulation_->Summary();
    }
    return r;
}

}  // namespace ktrb::cli
