/*
 * Runs the firmware write to one radio. Prepare starts a simulated radio and opens a trace file as
 * needed. Run then builds a boot link over the writer's own program state and drives the write
 * procedure to its end. Result turns what Run stored into a RadioResult, so it must follow Run.
 * Bytes on the line go to a tee of the trace file, the caller's observer and a one-time notice
 * that asks the settings for a remark as the first byte is sent.
 */
#include "writer/PortWriter.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include "radio/PollingHost.h"
#include "writer/Interruption.h"
#include "writer/MakeBootLink.h"

namespace ktrb {

namespace {

// Asks the settings' question once, as the first byte goes out: the port is
// open then, and the driver has been asked for low latency (Linux), so what
// is read of the port is what the write gets.
class FirstSendNotice : public ByteTrace {
public:
    FirstSendNotice(const WriteSettings::PortRemark& remark, const PortTarget& target, WriteUi& ui)
        : remark_(remark), target_(target), ui_(ui)
    {
    }
    void OnSent(const std::uint8_t*, std::size_t, std::uint32_t) override
    {
        // Only the first chunk counts; later sends return at once.
        if (done_) return;
        done_ = true;
        if (const std::optional<std::string> text = remark_(target_)) ui_.PortNotice(*text);
    }
    void OnReceived(const std::uint8_t*, std::size_t, std::uint32_t) override {}

private:
    // References into the writer's settings and target, which outlive the notice, since the notice
    // lives only inside Run.
    const WriteSettings::PortRemark& remark_;
    const PortTarget& target_;
    WriteUi& ui_;
    bool done_ = false;
};

}  // namespace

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
        simulation_ = sim::WriteSimulation::Start(*target_.faults, settings_.retries, error);
        if (!simulation_) return false;
        // The simulated radio is reached through its own port path, which the link opens instead
        // of COMn.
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
    PollingHost host(state_);
    const Clock::TimePoint start = host.Now();
    ConnectInterruption(host, state_, *settings_.interrupted);
    std::optional<FirstSendNotice> firstSend;
    // No remark is asked for a simulated radio, only for real ports.
    if (settings_.remarkOnOpen && !target_.faults) firstSend.emplace(settings_.remarkOnOpen, target_, ui);
    TraceTee tee{trace_.get(), observer, firstSend ? &*firstSend : nullptr};
    {
        // A simulation supplies its own ports; nullptr lets MakeBootLink use the system's.
        const std::unique_ptr<BootLink> link = MakeBootLink(state_, host, simulation_ ? simulation_->Ports() : nullptr);
        if (settings_.poll) link->SetIdlePoll(*settings_.poll);
        if (!target_.portOverride.empty()) link->SetPortOverride(target_.portOverride);
        // The link gets no trace when there is no trace file, observer or notice.
        if (!tee.Empty()) link->SetTrace(&tee);

        WriteProcedure procedure(*link, ui);
        written_ = procedure.Run();
        // Read right after the procedure ends, so a signal arriving later does not turn a finished
        // write into a cancelled one.
        interruptedAtEnd_ = *settings_.interrupted;
    }  // the port is closed here at the latest
    // Finish comes after the link's scope has closed the port.
    if (simulation_) simulation_->Finish();
    // The time covers every attempt, retries included.
    seconds_ = std::chrono::duration<double>(host.Now() - start).count();
}

RadioResult PortWriter::Result(const MemoryImage& image) const
{
    // Only an interruption's Cancel is a cancelled write; a Cancel without
    // one is the "Problem on COM port" box's, when no retry was left.
    const bool cancelled =
        (written_.outcome == WriteOutcome::Stopped || written_.outcome == WriteOutcome::GaveUp) && interruptedAtEnd_;
    std::optional<std::string> cancelledBy;
    // Without a cancelledBy function the interruption is reported as "Ctrl-C".
    if (cancelled) cancelledBy = settings_.cancelledBy ? settings_.cancelledBy() : "Ctrl-C";
    RadioResult r = ResultOfWrite(written_, SumImage(image), state_.ChipSumText, cancelledBy);
    r.port = target_.label;
    r.device = target_.device;
    r.seconds = seconds_;
    if (simulation_) {
        const std::vector<std::uint8_t> flash = simulation_->Flash();
        // Compares the simulated flash with the image over their common length. The first
        // difference equals that length when no byte differs, and a match also needs equal sizes.
        // For example, a 10-byte flash that agrees with a 12-byte image gives difference 10 and no
        // match.
        const std::size_t common = std::min(flash.size(), image.size());
        r.firstMemoryDifference = static_cast<std::size_t>(
            std::mismatch(flash.begin(), flash.begin() + static_cast<std::ptrdiff_t>(common), image.begin()).first -
            flash.begin());
        r.memoryMatches = flash.size() == image.size() && r.firstMemoryDifference == common;
        r.simulationSummary = simulation_->Summary();
    }
    return r;
}

}  // namespace ktrb
