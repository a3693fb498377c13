/*
 * Implements the write's user interface for the command line. The write procedure calls
 * SetInstruction, the progress methods, AskUserAt, ShowError, AttemptFailed and Advise, and these
 * become lines on out and err. A terminal gets one live progress line, redrawn in place after a
 * carriage return. Plain output gets a line each time progress crosses a kPlainStepPercent step.
 * lineOpen_ records that the live line still lacks its newline, so every method that prints a
 * message calls EndLine first. Attempts are counted from the "now writing" instruction, and
 * retries are used up as questions come.
 */
#include "cli/TerminalWriteUi.h"

#include <cstdio>
#include <string_view>

#include "cli/PortHints.h"
#include "cli/RadioResult.h"
#include "radio/WriteFirmware.h"

namespace ktrb::cli {

TerminalWriteUi::TerminalWriteUi(std::ostream& out, std::ostream& err, bool terminal, int retries,
                                 const std::atomic<bool>& interrupted, WaitForEnter waitForEnter)
    : out_(out),
      err_(err),
      terminal_(terminal),
      retries_(retries),
      interrupted_(interrupted),
      waitForEnter_(std::move(waitForEnter))
{
}

std::string TerminalWriteUi::Lines(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // Drops every carriage return, so a text with CR-LF endings prints as lines ended by
        // newlines only.
        if (c != '\r') out.push_back(c);
    }
    return out;
}

std::string TerminalWriteUi::Clock(double seconds)
{
    // Rounds to the nearest second and treats a negative time as 0: 125.4 s gives 2:05.
    const long whole = seconds < 0 ? 0 : static_cast<long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

void TerminalWriteUi::SetInstruction(const std::string& text)
{
    // The start of an attempt, and the sums once they are read; the rest of
    // Label1's texts tell a window's user what to click.
    if (text == kTextNowWriting) {
        ++attempts_;
        out_ << kTextNowWriting;
        // With retries_ 2, the second attempt prints "(attempt 2 of 3)". The first attempt prints
        // no count.
        if (attempts_ > 1) out_ << " (attempt " << attempts_ << " of " << retries_ + 1 << ")";
        out_ << std::endl;
        return;
    }
    const std::string_view completed = kTextCompleted;
    // Prints such a text without its trailing completed text, ending any live progress line first.
    if (std::string_view(text).ends_with(completed)) {
        EndLine();
        out_ << Lines(text.substr(0, text.size() - completed.size())) << std::endl;
    }
}

void TerminalWriteUi::PrepareProgressBar()
{
    total_ = 0;
    sent_ = 0;
    lastPercentShown_ = -1;
    start_ = std::chrono::steady_clock::now();
    lastDraw_ = {};
}

// The maximum is the last block's index, so blocks 0 to 99 give a total of 100.
void TerminalWriteUi::SetProgressMaximum(std::int32_t lastBlock) { total_ = lastBlock + 1; }

void TerminalWriteUi::SetProgressPosition(std::int32_t block)
{
    sent_ = block + 1;
    // Nothing is shown until a positive total is set, which also keeps the divisions below away
    // from zero.
    if (total_ <= 0) return;
    if (terminal_) {
        DrawLive(sent_ == total_);
        return;
    }
    const int percent = static_cast<int>(100LL * sent_ / total_);
    // percent is rounded down to a multiple of kPlainStepPercent. A line is printed only when that
    // multiple grows, so each step appears once however many blocks fall in it.
    const int step = percent / kPlainStepPercent * kPlainStepPercent;
    if (step > lastPercentShown_) {
        lastPercentShown_ = step;
        out_ << "Sent " << sent_ << " of " << total_ << " blocks (" << percent << "%)" << std::endl;
    }
}

void TerminalWriteUi::DrawLive(bool force)
{
    const auto now = std::chrono::steady_clock::now();
    // Redraws at most once per kRedrawMs, except on the last block or when no line is open yet.
    if (!force && lineOpen_ && now - lastDraw_ < std::chrono::milliseconds(kRedrawMs)) return;
    lastDraw_ = now;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const int filled = static_cast<int>(static_cast<long long>(kBarWidth) * sent_ / total_);
    const double bytesPerSecond = elapsed > 0 ? sent_ * static_cast<double>(kBytesPerBlock) / elapsed : 0;
    // Assumes each remaining block takes the average time so far: 30 s for 100 of 400 blocks
    // leaves 90 s.
    const double left = sent_ > 0 ? elapsed / sent_ * (total_ - sent_) : 0;
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.1f KiB/s", bytesPerSecond / 1024);
    // The trailing erase-to-end-of-line sequence clears what a longer earlier draw left on the
    // line.
    out_ << '\r' << '[' << std::string(static_cast<std::size_t>(filled), '#')
         << std::string(static_cast<std::size_t>(kBarWidth - filled), '.') << "] " << sent_ << '/' << total_
         << " blocks  " << rate << "  " << Clock(left) << " left\x1b[K" << std::flush;
    lineOpen_ = true;
}

void TerminalWriteUi::EndLine()
{
    if (lineOpen_) out_ << std::endl;
    lineOpen_ = false;
}

void TerminalWriteUi::HideProgressBar() { EndLine(); }

int TerminalWriteUi::AskUserAt(const std::string& message, std::uint8_t, std::uint16_t buttons, std::int32_t,
                               std::int32_t)
{
    EndLine();
    // Checked before the Ctrl-C flag, so a plain notice is answered OK even during a cancel.
    if (buttons == kButtonsOk) return kResultOk;  // "Ok ?": the CLI has nothing to confirm
    if (interrupted_) return kResultCancel;
    // Each question after a failed attempt uses up one retry. With retries_ 0, the first question
    // gives up at once.
    if (retriesUsed_ < retries_) {
        ++retriesUsed_;
        // How to start the radio in its boot mode again, as the window tells it.
        err_ << Lines(kTextFailed) << std::endl;
        const std::string count = std::to_string(retriesUsed_) + " of " + std::to_string(retries_) + " retries";
        // Without a wait function the retry starts at once. Otherwise Enter retries, and any false
        // result from the wait gives up.
        if (!waitForEnter_) {
            err_ << message << ": trying again (" << count << ")" << std::endl;
            return kResultOk;
        }
        err_ << message << ": press Enter (OK) to try again (" << count << "), Ctrl-C to give up" << std::endl;
        if (waitForEnter_()) return kResultOk;
        err_ << message << ": giving up" << std::endl;
        return kResultCancel;
    }
    err_ << message << ": giving up";
    // With 2 retries this reads "giving up after 3 attempts".
    if (retries_ > 0) err_ << " after " << retries_ + 1 << " attempts";
    err_ << std::endl;
    return kResultCancel;
}

void TerminalWriteUi::ShowError(const std::string& message)
{
    EndLine();
    err_ << "ktrb583-cli: " << message << std::endl;
}

void TerminalWriteUi::AttemptFailed(const AttemptFailure& failure)
{
    EndLine();
    err_ << "ktrb583-cli: attempt " << attempts_ << " " << FailureText(failure) << std::endl;
    // A second line appears only when PortErrorHint finds a hint for the port error.
    const std::string hint = PortErrorHint(failure.detail, failure.systemError);
    if (!hint.empty()) err_ << "ktrb583-cli: " << hint << std::endl;
}

void TerminalWriteUi::Advise(const std::string& advice)
{
    EndLine();
    err_ << "ktrb583-cli: " << advice << std::endl;
}

}  // namespace ktrb::cli
