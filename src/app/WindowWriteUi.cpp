/*
 * Implements a write's user-facing calls on the main window. Most calls pass straight to MainView
 * or MessageBoxes. The one piece of state is the progress window, created for each attempt and
 * owned here until it is destroyed or replaced.
 */
#include "app/WindowWriteUi.h"

namespace ktrb {

void ShowLamp(MainView& view, std::int32_t code)
{
    // Codes other than ready, busy and failed return before touching the view, so the lamps keep
    // their last state.
    if (code != LampReady && code != LampBusy && code != LampFailed) return;
    // Exactly one lamp is shown: for LampBusy the arguments are (true, false, false), red alone.
    view.ShowLamps(code == LampBusy, code == LampReady, code == LampFailed);
}

WindowWriteUi::WindowWriteUi(MainView& view, MessageBoxes& boxes) : view_(view), boxes_(boxes) {}

WindowWriteUi::~WindowWriteUi() = default;

void WindowWriteUi::SetMainWindowEnabled(bool enabled) { view_.SetMainWindowEnabled(enabled); }

void WindowWriteUi::SetLamp(std::int32_t code) { ShowLamp(view_, code); }

void WindowWriteUi::SetInstruction(const std::string& text) { view_.SetInstruction(text); }

// A new window for each attempt, placed over the main window.
void WindowWriteUi::ShowProgressWindow(const std::string& caption)
{
    // Assigning the new window destroys any previous one still held, which removes that window.
    progressWindow_ = view_.CreateProgressWindow();
    const ScreenPoint origin = view_.WindowOrigin();
    // Placed at the main window's corner plus kProgressWindowOffset: an origin of (100, 80) puts
    // it at (250, 230).
    progressWindow_->MoveTo({origin.x + kProgressWindowOffset.x, origin.y + kProgressWindowOffset.y});
    progressWindow_->SetCaption(caption);
    progressWindow_->Show();
}

void WindowWriteUi::HideProgressWindow()
{
    // Does nothing when no window is held; hiding keeps the object for a later
    // DestroyProgressWindow.
    if (progressWindow_) progressWindow_->Hide();
}

// Releasing the object removes the window.
void WindowWriteUi::DestroyProgressWindow() { progressWindow_.reset(); }

void WindowWriteUi::PrepareProgressBar() { view_.ShowProgressBar(); }

void WindowWriteUi::SetProgressMaximum(std::int32_t lastBlock) { view_.SetProgressMaximum(lastBlock); }

void WindowWriteUi::SetProgressPosition(std::int32_t block) { view_.SetProgressPosition(block); }

void WindowWriteUi::HideProgressBar() { view_.HideProgressBar(); }

ScreenPoint WindowWriteUi::MainWindowOrigin() const { return view_.WindowOrigin(); }

int WindowWriteUi::AskUserAt(const std::string& message, std::uint8_t kind, std::uint16_t buttons, std::int32_t x,
                             std::int32_t y)
{
    return boxes_.AskUserAt(message, kind, buttons, x, y);
}

void WindowWriteUi::ShowError(const std::string& message) { boxes_.ShowErrorBox(message); }

}  // namespace ktrb
