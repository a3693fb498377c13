#pragma once

#include <memory>

#include "app/Views.h"
#include "radio/WriteUi.h"

namespace ktrb {

// The progress window's place, from the main window's top-left corner.
constexpr ScreenPoint kProgressWindowOffset{150, 150};

// The status lamp: 2 red (busy), 4 yellow (failed), 5 green (ready). Any
// other code changes nothing.
void ShowLamp(MainView& view, std::int32_t code);

// The main window as the face of a write: its lamp, Label1 and progress bar,
// a progress window for each attempt over the window, and the message boxes.
class WindowWriteUi : public WriteUi {
public:
    WindowWriteUi(MainView& view, MessageBoxes& boxes);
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

private:
    MainView& view_;
    MessageBoxes& boxes_;
    std::unique_ptr<ProgressView> progressWindow_;
};

}  // namespace ktrb
