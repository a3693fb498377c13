#pragma once

#include <cstdint>
#include <string>

#include "radio/WriteUi.h"

namespace ktrb::cli {

// The parts of a write's face that only a window has: the lamp, the main
// window, the progress window and its place on the screen. A terminal has
// none of them.
class WindowlessWriteUi : public WriteUi {
public:
    void SetMainWindowEnabled(bool) override {}
    void SetLamp(std::int32_t) override {}
    void ShowProgressWindow(const std::string&) override {}
    void HideProgressWindow() override {}
    void DestroyProgressWindow() override {}
    void HideProgressBar() override {}
    ScreenPoint MainWindowOrigin() const override { return {0, 0}; }
};

}  // namespace ktrb::cli
