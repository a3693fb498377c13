/*
 * Maps one writer's callbacks onto its line on a LiveBoard. Changes go through board_.Update
 * lambdas; when the board is not live, readable lines are also said through Say. SetInstruction
 * counts attempts, and AttemptFailed reports under that count. AskUserAt spends a retry budget
 * that lasts the whole run and is never reset. As a ByteTrace, it notes the bit rate from traffic
 * in both directions.
 */
#include "cli/BoardWriteUi.h"

#include <chrono>

#include "cli/PortHints.h"
#include "cli/RadioResult.h"
#include "radio/WriteFirmware.h"

namespace ktrb::cli {

BoardWriteUi::BoardWriteUi(LiveBoard& board, std::size_t line, int retries, const std::atomic<bool>& interrupted)
    : board_(board), line_(line), retries_(retries), interrupted_(interrupted)
{
}

void BoardWriteUi::SetInstruction(const std::string& text)
{
    // Each "now writing" instruction starts an attempt: with retries_ 2, the third one shows
    // "attempt 3 of 3". The old step and block counts are cleared so an earlier attempt's progress
    // does not linger.
    if (text != kTextNowWriting) return;  // the sums come with the result
    const int attempt = ++attempts_;
    const int allowed = retries_ + 1;
    board_.Update(line_, [attempt, allowed](LiveBoard::Line& l) {
        l.attempt = attempt;
        l.attempts = allowed;
        l.step.clear();
        l.total = 0;
        l.sent = 0;
    });
    if (!board_.Live()) {
        std::string said = kTextNowWriting;
        if (attempt > 1) said += " (attempt " + std::to_string(attempt) + " of " + std::to_string(allowed) + ")";
        board_.Say(line_, said);
    }
}

void BoardWriteUi::StepStarted(const std::string& step)
{
    board_.Update(line_, [&step](LiveBoard::Line& l) { l.step = step; });
}

void BoardWriteUi::PrepareProgressBar()
{
    total_ = 0;
    lastPercentShown_ = -1;
    const auto now = std::chrono::steady_clock::now();
    board_.Update(line_, [now](LiveBoard::Line& l) {
        l.sent = 0;
        l.total = 0;
        l.transferStart = now;
    });
}

void BoardWriteUi::SetProgressMaximum(std::int32_t lastBlock)
{
    // lastBlock is zero-based: a last block of 99 gives a total of 100 blocks.
    total_ = lastBlock + 1;
    board_.Update(line_, [this](LiveBoard::Line& l) { l.total = total_; });
}

void BoardWriteUi::SetProgressPosition(std::int32_t block)
{
    const std::int32_t sent = block + 1;
    board_.Update(line_, [sent](LiveBoard::Line& l) { l.sent = sent; });
    if (board_.Live() || total_ <= 0) return;
    // 100LL keeps the product from overflowing int. Sent 57 of 100 gives 57%, which rounds down to
    // the band 50. A line is said only when a new band is passed, and the starting -1 lets the 0%
    // band print.
    const int percent = static_cast<int>(100LL * sent / total_);
    const int step = percent / kPlainStepPercent * kPlainStepPercent;
    if (step > lastPercentShown_) {
        lastPercentShown_ = step;
        board_.Say(line_, "Sent " + std::to_string(sent) + " of " + std::to_string(total_) + " blocks (" +
                              std::to_string(percent) + "%)");
    }
}

int BoardWriteUi::AskUserAt(const std::string& message, std::uint8_t, std::uint16_t buttons, std::int32_t, std::int32_t)
{
    // Order matters: OK-only prompts never cost a retry, and Ctrl-C cancels before a retry is
    // spent. With retries_ 2, two problems are answered OK, and the third gives up "after 3
    // attempts".
    if (buttons == kButtonsOk) return kResultOk;  // "Ok ?": nothing to confirm here
    if (interrupted_) return kResultCancel;
    if (retriesUsed_ < retries_) {
        ++retriesUsed_;
        board_.Say(line_,
                   message + ": trying again at once (" + std::to_string(retriesUsed_) + " of " +
                       std::to_string(retries_) + " retries)",
                   true);
        return kResultOk;
    }
    std::string said = message + ": giving up";
    if (retries_ > 0) said += " after " + std::to_string(retries_ + 1) + " attempts";
    board_.Say(line_, said, true);
    return kResultCancel;
}

void BoardWriteUi::ShowError(const std::string& message) { board_.Say(line_, message, true); }

void BoardWriteUi::AttemptFailed(const AttemptFailure& failure)
{
    // attempts_ is the count from the last SetInstruction, so the failure is tied to the attempt
    // that was running.
    board_.Say(line_, "attempt " + std::to_string(attempts_) + " " + FailureText(failure), true);
    const std::string hint = PortErrorHint(failure.detail, failure.systemError);
    if (!hint.empty()) board_.Say(line_, hint, true);
}

void BoardWriteUi::Advise(const std::string& advice) { board_.Say(line_, advice, true); }

void BoardWriteUi::NoteRate(std::uint32_t baudRate)
{
    if (baudRate == bitRate_) return;  // the board is locked only when the rate changes
    bitRate_ = baudRate;
    board_.Update(line_, [baudRate](LiveBoard::Line& l) { l.bitRate = baudRate; });
}

// Sent and received traffic both report the current rate; the data itself is ignored.
void BoardWriteUi::OnSent(const std::uint8_t*, std::size_t, std::uint32_t baudRate) { NoteRate(baudRate); }

void BoardWriteUi::OnReceived(const std::uint8_t*, std::size_t, std::uint32_t baudRate) { NoteRate(baudRate); }

}  // namespace ktrb::cli
