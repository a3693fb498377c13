#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "app/MessageBoxRules.h"
#include "app/Views.h"

namespace ktrb {

// The message boxes: a dialog of the program's own rather than MessageBoxW,
// which can be neither placed nor given any button set but its six, and
// whose close box gives the Escape button's result. Caption and icon by kind
// (0 warning, 1 error, 2 information, 3 confirmation, 4 custom: no icon),
// the buttons of the set in bit order with their captions, the default and
// Escape buttons as MessageBoxRules.h says; the close box (and Alt+F4)
// gives kResultClosedBox. Modal over the main window when it is on screen.
class Win32MessageBoxes : public MessageBoxes {
public:
    // owner: the window the boxes are modal over, or nullptr.
    explicit Win32MessageBoxes(std::function<HWND()> owner) : owner_(std::move(owner)) {}

    int AskUser(const std::string& message, std::uint8_t kind, std::uint16_t buttons) override;
    int AskUserAt(const std::string& message, std::uint8_t kind, std::uint16_t buttons, std::int32_t x,
                  std::int32_t y) override;
    void ShowErrorBox(const std::string& message) override;

private:
    std::function<HWND()> owner_;
};

// One box, shown modally: its result code.
struct BoxRequest {
    std::string caption;  // UTF-8
    std::string message;  // UTF-8 (else the ANSI code page), CR LF between lines
    std::uint8_t kind = kKindCustom;
    std::uint16_t buttons = kButtonsOk;
    std::int32_t x = -1;  // outer left edge, or -1: centred on the screen
    std::int32_t y = -1;  // outer top edge, or -1: centred on the screen
};
int ShowMessageBox(HWND owner, const BoxRequest& request);

// The box's window class name is the system's dialog class; its buttons
// have these control ids (100 + the button's bit), for tests that press them.
inline constexpr int kBoxButtonIdBase = 100;

}  // namespace ktrb
