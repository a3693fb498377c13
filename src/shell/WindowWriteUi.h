#pragma once

#include <memory>

#include "radio/WriteUi.h"
#include "shell/TfrmMsg.h"

namespace ktrb {

class TfrmMain;

// The main window as the face of a write: its lamp, Label1 and progress bar,
// the progress window of each attempt, and the message boxes at their places.
class WindowWriteUi : public WriteUi {
public:
    explicit WindowWriteUi(TfrmMain& window);
    ~WindowWriteUi() override;

    void SetMainWindowEnabled(bool enabled) override;
    void SetLamp(std::int32_t code) override;
    void SetInstruction(const std::string& text) override;

    void ShowProgressWindow(const std::string& caption) override;
    void HideProgressWindow() override;
    void DestroyProgressWindow() override;

    void PrepareProgressBar() override;
    void SetProgressMaximum(std::int32_t lastBlock) override;
    void SetProgressPosition(std::int32_t block) override;
    void HideProgressBar() override;

    ScreenPoint MainWindowOrigin() const override;
    int AskUserAt(const std::string& message, std::uint8_t kind, std::uint16_t buttons, std::int32_t x,
                  std::int32_t y) override;
    void ShowError(const std::string& message) override;

    // The progress bar's look during a transfer: segmented, in this green.
    static constexpr int kBarRed = 107;
    static constexpr int kBarGreen = 194;
    static constexpr int kBarBlue = 46;

private:
    TfrmMain& window_;
    std::unique_ptr<TfrmMsg> progressWindow_;
};

}  // namespace ktrb
