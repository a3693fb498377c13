#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>

#include "cli/WindowlessWriteUi.h"

namespace ktrb::cli {

// The write's face in a terminal. The lamp and the windows have no place
// here; the progress bar is a live line on a terminal and a plain line every
// few percent otherwise, and the sums are shown as the window shows them.
// "Ok ?" is answered OK. "Problem on COM port" is answered OK while retries
// are left and no Ctrl-C came, else Cancel; before a retry the window's
// failure instructions are shown and, with someone at the terminal, Enter
// is awaited. The reason of every failed attempt goes to the error stream.
class TerminalWriteUi : public WindowlessWriteUi {
public:
    // True when Enter was pressed; false to give up (Ctrl-C, end of input).
    // Empty: nobody to ask, the next attempt starts at once.
    using WaitForEnter = std::function<bool()>;

    static constexpr int kPlainStepPercent = 10;        // a plain progress line per this much
    static constexpr int kRedrawMs = 100;               // the live line's redraw interval
    static constexpr int kBarWidth = 30;                // characters of the live bar
    static constexpr std::size_t kBytesPerBlock = 134;  // a programming block on the line

    TerminalWriteUi(std::ostream& out, std::ostream& err, bool terminal, int retries,
                    const std::atomic<bool>& interrupted, WaitForEnter waitForEnter = {});

    void SetInstruction(const std::string& text) override;
    void PrepareProgressBar() override;
    void SetProgressMaximum(std::int32_t lastBlock) override;
    void SetProgressPosition(std::int32_t block) override;
    void HideProgressBar() override;
    int AskUserAt(const std::string& message, std::uint8_t kind, std::uint16_t buttons, std::int32_t x,
                  std::int32_t y) override;
    void ShowError(const std::string& message) override;
    void AttemptFailed(const AttemptFailure& failure) override;
    void Advise(const std::string& advice) override;

    // "1:05" for 65 seconds.
    static std::string Clock(double seconds);
    // The texts' CR LF line breaks as a terminal writes them.
    static std::string Lines(const std::string& text);

private:
    void DrawLive(bool force);
    void EndLine();

    std::ostream& out_;
    std::ostream& err_;
    bool terminal_;
    int retries_;
    const std::atomic<bool>& interrupted_;
    WaitForEnter waitForEnter_;
    int attempts_ = 0;
    int retriesUsed_ = 0;

    std::int32_t total_ = 0;  // blocks in the transfer
    std::int32_t sent_ = 0;   // blocks sent so far
    int lastPercentShown_ = -1;
    bool lineOpen_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDraw_;
};

}  // namespace ktrb::cli
