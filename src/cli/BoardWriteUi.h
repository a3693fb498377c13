#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "cli/LiveBoard.h"
#include "cli/WindowlessWriteUi.h"
#include "serial/TCRsDrv.h"

namespace ktrb::cli {

// The face of one writer among several: its line on the board. "Ok ?" is
// answered OK; "Problem on COM port" is answered OK at once while retries
// are left and no Ctrl-C came (nobody is asked: the others keep writing),
// else Cancel. Failures and retries are said on lines of their own. As a
// ByteTrace it sees the line's bit rate.
class BoardWriteUi : public WindowlessWriteUi, public ByteTrace {
public:
    static constexpr int kPlainStepPercent = 10;  // a plain progress line per this much

    BoardWriteUi(LiveBoard& board, std::size_t line, int retries, const std::atomic<bool>& interrupted);

    void SetInstruction(const std::string& text) override;
    void PrepareProgressBar() override;
    void SetProgressMaximum(std::int32_t lastBlock) override;
    void SetProgressPosition(std::int32_t block) override;
    int AskUserAt(const std::string& message, std::uint8_t kind, std::uint16_t buttons, std::int32_t x,
                  std::int32_t y) override;
    void ShowError(const std::string& message) override;
    void AttemptFailed(const AttemptFailure& failure) override;
    void StepStarted(const std::string& step) override;
    void Advise(const std::string& advice) override;

    void OnSent(const std::uint8_t* data, std::size_t count, std::uint32_t baudRate) override;
    void OnReceived(const std::uint8_t* data, std::size_t count, std::uint32_t baudRate) override;

private:
    void NoteRate(std::uint32_t baudRate);

    LiveBoard& board_;
    std::size_t line_;
    int retries_;
    const std::atomic<bool>& interrupted_;
    int attempts_ = 0;
    int retriesUsed_ = 0;
    std::int32_t total_ = 0;
    int lastPercentShown_ = -1;
    std::uint32_t bitRate_ = 0;
};

}  // namespace ktrb::cli
