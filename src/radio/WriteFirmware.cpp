#include "radio/WriteFirmware.h"

#include <algorithm>
#include <exception>

#include "image/ImageFile.h"
#include "radio/ProgramImage.h"

namespace ktrb {

const char* const kTextNowWriting = "Now writing...";
const char* const kTextCompleted =
    "\r\nThe writing procedure is completed.  To terminate the writing procedure, follow the steps below."
    "\r\n1. Disconnect the DC cable.\r\n2. Disconnect a USB cable from the radio."
    "\r\n3. Click on the OK button on the screen.";
const char* const kTextOkQuestion = "Ok ?";
const char* const kTextFailed = "No acknowledgement from the radio.  Please do the following procedure again."
                                "\r\n1. Disconnect the DC cable.\r\n2. Connect a USB cable."
                                "\r\n3. Connect the DC cable while pressing [TXW] and [SPLIT] button."
                                "\r\n4. Click on the OK button on the screen.";
const char* const kTextProblemOnPort = "Problem on COM port";
const char* const kTextCancelledUnfinished =
    "Writing was cancelled. The radio is not completely written: write it again.";
const char* const kTextCancelledUnchecked =
    "Writing was cancelled before the radio's sum was read. Write it again to compare the sums.";

WriteProcedure::WriteProcedure(BootLink& link, WriteUi& ui) : link_(link), ui_(ui), exchanges_(link) {}

AttemptFailure WriteProcedure::Failure(const std::string& step, std::int32_t result) const
{
    AttemptFailure f;
    f.step = step;
    f.result = result;
    f.detail = exchanges_.Note();
    f.systemError = exchanges_.NoteSystemError();
    return f;
}

// The exchange sequence of one attempt; the failing step, or nothing when
// every step succeeded. An ImageError from the transfer's read escapes.
std::optional<AttemptFailure> WriteProcedure::RunSteps()
{
    Host& host = link_.GetHost();
    ui_.StepStarted("BootHandshake");
    if (exchanges_.BootHandshake() == 0) return Failure("BootHandshake", 0);

    struct Step {
        const char* name;
        std::int32_t (Exchanges::*run)();
    };
    static constexpr Step kBeforeSwitch[] = {
        {"RunInquiries", &Exchanges::RunInquiries},     {"Exchange10", &Exchanges::Exchange10},
        {"Exchange11", &Exchanges::Exchange11},         {"Exchange3F", &Exchanges::Exchange3F},
        {"ConfirmBitRate", &Exchanges::ConfirmBitRate},
    };
    for (const Step& step : kBeforeSwitch) {
        ui_.StepStarted(step.name);
        const std::int32_t result = (exchanges_.*step.run)();
        if (result != 0) return Failure(step.name, result);
    }

    host.SetTimerComInterval(kTransferTimeoutMs);
    static constexpr Step kBeforeTransfer[] = {
        {"Exchange40", &Exchanges::Exchange40},
        {"Exchange4F", &Exchanges::Exchange4F},
        {"Exchange4D", &Exchanges::Exchange4D},
        {"Exchange43", &Exchanges::Exchange43},
    };
    for (const Step& step : kBeforeTransfer) {
        ui_.StepStarted(step.name);
        const std::int32_t result = (exchanges_.*step.run)();
        if (result != 0) return Failure(step.name, result);
    }
    ui_.StepStarted("ProgramImage");
    const std::int32_t transfer = ProgramImage(exchanges_, ui_);
    NoteProgramming(transfer == 0                 ? Programming::Done
                    : exchanges_.BlocksSent() > 0 ? Programming::Begun
                                                  : Programming::NotBegun);
    if (transfer != 0) return Failure("ProgramImage", transfer);
    ui_.StepStarted("Exchange4F");
    if (const std::int32_t result = exchanges_.Exchange4F(); result != 0) return Failure("Exchange4F", result);
    ui_.StepStarted("ReadChipSum");
    if (const std::int32_t result = exchanges_.ReadChipSum(); result != 0) return Failure("ReadChipSum", result);
    return std::nullopt;
}

// What this attempt's transfer did to the radio. A transfer that sent no
// block leaves the radio as the attempts before left it.
void WriteProcedure::NoteProgramming(Programming reached)
{
    if (reached != Programming::NotBegun) result_.programming = reached;
    result_.blocksAcknowledged = std::max(result_.blocksAcknowledged, exchanges_.BlocksAcknowledged());
}

// The whole file is read before the radio is touched, so that a file that
// cannot be read never leaves the radio half-programmed. The read uses a
// copy of the state: KeyIndex stays 0 for the transfer's own read.
bool WriteProcedure::FileReadable()
{
    ProgramState scratch = link_.State();
    scratch.KeyIndex = 0;
    try {
        const ImageFile file = ReadImageFile(scratch.SelectedFile, scratch);
        (void)CheckedLastBlockNumber(file, scratch.SelectedFile);
        return true;
    } catch (const std::exception& e) {
        result_.fileError = e.what();
        return false;
    }
}

bool WriteProcedure::Cancelled()
{
    link_.GetHost().CheckCancel();
    return link_.State().CancelRequested;
}

// Each lamp once: the success path has shown green before "Ok ?".
void WriteProcedure::SetLamp(std::int32_t code)
{
    if (code != lamp_) ui_.SetLamp(code);
    lamp_ = code;
}

WriteResult WriteProcedure::Run()
{
    ProgramState& st = link_.State();
    ui_.SetMainWindowEnabled(false);
    st.StopFlag = false;
    st.CancelRequested = false;
    link_.SetNoticeSink([this](const std::string& text) { ui_.PortNotice(text); });
    Finish(Attempt());
    link_.SetNoticeSink({});
    return result_;
}

// Attempts until one ends the write: it succeeded and "Ok ?" was answered,
// the user cancelled, gave up in the "Problem on COM port" box, or the file
// could not be read. Every way out returns here; only finish ends the write.
WriteOutcome WriteProcedure::Attempt()
{
    ProgramState& st = link_.State();
    for (;;) {
        if (Cancelled()) return WriteOutcome::Stopped;
        ++result_.attempts;
        st.KeyIndex = 0;
        // Only this attempt's read-back may show a radio sum: one that gets
        // no answer must not leave an earlier write's sum beside the new one.
        st.ChipSumText.clear();
        if (!FileReadable()) return WriteOutcome::FileError;
        // A failed attempt may leave the handshake's stop in force (its first
        // send after the handshake failed); it must not stop the next one.
        st.StopFlag = false;
        SetLamp(LampBusy);
        ui_.SetInstruction(kTextNowWriting);
        ui_.ShowProgressWindow(st.ProductName);
        link_.GetHost().SetTimerComInterval(kHandshakeTimeoutMs);

        std::optional<AttemptFailure> failed;
        try {
            failed = RunSteps();
        } catch (const std::exception& e) {
            result_.fileError = e.what();
            return WriteOutcome::FileErrorInTransfer;
        }

        const ScreenPoint origin = ui_.MainWindowOrigin();
        if (!failed) {
            ui_.HideProgressBar();
            SetLamp(LampReady);
            ui_.HideProgressWindow();
            ui_.SetInstruction(st.PcSumText + st.ChipSumText + kTextCompleted);
            const int answer = ui_.AskUserAt(kTextOkQuestion, kKindConfirmation, kButtonsOk, origin.x + kOkBoxOffset.x,
                                             origin.y + kOkBoxOffset.y);
            if (static_cast<std::uint16_t>(answer) == kResultOk) return WriteOutcome::Written;
            AttemptFailure closed;
            closed.step = "Ok ?";
            closed.result = answer;
            closed.detail = "the confirmation box was closed without OK";
            failed = closed;
        }

        // The attempt failed. Only the user's Cancel ends it quietly; a
        // StopFlag that an exchange left set is an ordinary failure.
        result_.lastFailure = failed;
        link_.CloseBootLink();
        ui_.HideProgressBar();
        if (Cancelled()) return WriteOutcome::Stopped;
        SetLamp(LampFailed);
        ui_.HideProgressWindow();
        ui_.SetInstruction(kTextFailed);
        ui_.AttemptFailed(*failed);
        const int answer = ui_.AskUserAt(kTextProblemOnPort, kKindError, kButtonsOkCancel,
                                         origin.x + kProblemBoxOffset.x, origin.y + kProblemBoxOffset.y);
        if (static_cast<std::uint16_t>(answer) == kResultCancel) return WriteOutcome::GaveUp;
        // Another attempt; it makes its own progress window.
        ui_.DestroyProgressWindow();
    }
}

// The one end of every write: the link closed, the lamp and Label1 as the
// outcome leaves them, the main window usable again and the progress window
// gone; the error box of a bad file comes last, over the usable window.
void WriteProcedure::Finish(WriteOutcome outcome)
{
    ProgramState& st = link_.State();
    link_.CloseBootLink();
    ui_.HideProgressBar();
    // A Cancel once programming had begun, in this attempt or an earlier
    // one, leaves a radio that must be written again: it must not look ready.
    if (outcome == WriteOutcome::Stopped && result_.programming != Programming::NotBegun) {
        SetLamp(LampFailed);
        ui_.SetInstruction(result_.programming == Programming::Done ? kTextCancelledUnchecked
                                                                    : kTextCancelledUnfinished);
    } else {
        SetLamp(LampReady);
    }
    st.StopFlag = true;
    ui_.SetMainWindowEnabled(true);
    ui_.DestroyProgressWindow();
    result_.outcome = outcome;
    if (outcome == WriteOutcome::FileError || outcome == WriteOutcome::FileErrorInTransfer)
        ui_.ShowError(result_.fileError);
}

std::int32_t WriteFirmware(BootLink& link, WriteUi& ui)
{
    WriteProcedure procedure(link, ui);
    procedure.Run();
    return 0;
}

}  // namespace ktrb
