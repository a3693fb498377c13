#pragma once

#include "app/Views.h"

namespace ktrb {

// The message boxes in the page: modal, with the kind's caption and icon, the
// buttons of the set with their captions, Enter and Escape as the rules say,
// and a close box that gives 2. Each waits for the answer by yielding to the
// browser; the main window takes no input meanwhile.
class WebMessageBoxes : public MessageBoxes {
public:
    int AskUser(const std::string& message, std::uint8_t kind, std::uint16_t buttons) override;
    // x and y are page coordinates, as the main window's origin is.
    int AskUserAt(const std::string& message, std::uint8_t kind, std::uint16_t buttons, std::int32_t x,
                  std::int32_t y) override;
    void ShowErrorBox(const std::string& message) override;
};

}  // namespace ktrb
