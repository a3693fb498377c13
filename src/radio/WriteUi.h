#pragma once

#include <cstdint>
#include <string>

namespace ktrb {

// Lamp codes for SetLamp.
constexpr std::int32_t LampBusy = 2;    // red
constexpr std::int32_t LampFailed = 4;  // yellow
constexpr std::int32_t LampReady = 5;   // green

// Message box kinds, button sets and results of AskUser/AskUserAt.
constexpr std::uint8_t kKindWarning = 0;
constexpr std::uint8_t kKindError = 1;
constexpr std::uint8_t kKindInformation = 2;
constexpr std::uint8_t kKindConfirmation = 3;
constexpr std::uint8_t kKindCustom = 4;
constexpr std::uint16_t kButtonsOk = 4;         // bit 2: OK
constexpr std::uint16_t kButtonsOkCancel = 12;  // bits 2 and 3: OK, Cancel
constexpr int kResultOk = 1;
constexpr int kResultCancel = 2;

// Why an attempt failed, for front ends that tell more than the window does.
struct AttemptFailure {
    std::string step;         // the exchange that failed, e.g. "BootHandshake", "ProgramImage"
    std::int32_t result = 0;  // its result code (a radio error code where the exchange returns one)
    std::string detail;       // the port's error with the system's reason, when there is one
    int systemError = 0;      // the system's error number behind detail (errno), 0 when none
};

struct ScreenPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// The face of a write: what WriteFirmware shows and asks. The desktop
// program, the command-line writer and the tests each implement it.
class WriteUi {
public:
    virtual ~WriteUi() = default;

    virtual void SetMainWindowEnabled(bool enabled) = 0;
    virtual void SetLamp(std::int32_t code) = 0;
    virtual void SetInstruction(const std::string& text) = 0;  // the main window's Label1

    // The progress window of one attempt, with its Cancel button.
    virtual void ShowProgressWindow(const std::string& caption) = 0;
    virtual void HideProgressWindow() = 0;
    virtual void DestroyProgressWindow() = 0;

    // The main window's progress bar, driven by the transfer.
    virtual void PrepareProgressBar() = 0;  // min 0, position 0, segmented, green, shown
    virtual void SetProgressMaximum(std::int32_t lastBlock) = 0;
    virtual void SetProgressPosition(std::int32_t block) = 0;
    virtual void HideProgressBar() = 0;

    // Top-left corner of the main window on the screen.
    virtual ScreenPoint MainWindowOrigin() const = 0;
    // A modal message box at (x, y); returns the result code (2 when closed from its title bar).
    virtual int AskUserAt(const std::string& message, std::uint8_t kind, std::uint16_t buttons, std::int32_t x,
                          std::int32_t y) = 0;
    // The application's error box, for an error that ends the write (a bad file).
    virtual void ShowError(const std::string& message) = 0;

    // Told after every failed attempt; the window shows nothing more than its fixed texts.
    virtual void AttemptFailed(const AttemptFailure&) {}
    // Told as each step of an attempt begins, by the names AttemptFailure::step uses.
    virtual void StepStarted(const std::string&) {}
    // A remark about the port that is no failure (a stale lock file removed,
    // a USB adapter that makes the write slow); the window shows nothing.
    virtual void PortNotice(const std::string&) {}
};

}  // namespace ktrb
