#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/MessageBoxRules.h"
#include "app/Views.h"

class QMessageBox;
class QWidget;

namespace ktrb {

// The message box's modal dialog, modal over `owner` (or over nothing when
// it is nullptr): caption and icon by kind (0 warning, 1 error,
// 2 information, 3 confirmation, 4 custom), the buttons of the set in bit
// order, the default and Escape buttons as MessageBoxRules.h says; the title
// bar's close box gives 2. AskUser centres the box on the screen; AskUserAt
// puts its left edge at x and its top edge at y, each only when it is 0 or
// more (a negative one keeps the centred value on that axis).
int AskUser(QWidget* owner, const std::string& message, std::uint8_t kind, std::uint16_t buttons);
int AskUserAt(QWidget* owner, const std::string& message, std::uint8_t kind, std::uint16_t buttons, std::int32_t x,
              std::int32_t y);

// The application's error box for an error that ends an event handler: the
// stop icon, the application title as caption, the text with a full stop
// appended unless it ends in one, and OK.
void ShowErrorBox(QWidget* owner, const std::string& message);

// Shows one of the main window's lamps (through frmMain): 2 red (busy),
// 4 yellow (failed), 5 green (ready). Any other code changes nothing.
void SetLamp(std::int32_t code);

// The boxes above as the presenters ask for them, each modal over the
// window that `owner` gives at the time (nullptr: none).
class QtMessageBoxes : public MessageBoxes {
public:
    explicit QtMessageBoxes(std::function<QWidget*()> owner) : owner_(std::move(owner)) {}

    int AskUser(const std::string& message, std::uint8_t kind, std::uint16_t buttons) override;
    int AskUserAt(const std::string& message, std::uint8_t kind, std::uint16_t buttons, std::int32_t x,
                  std::int32_t y) override;
    void ShowErrorBox(const std::string& message) override;

    // From now on every box is answered at once as its Escape key would
    // answer it, without being shown (the program is asked to end).
    void AnswerByEscape() { answerByEscape_ = true; }

private:
    QWidget* Owner() const { return owner_ ? owner_() : nullptr; }

    std::function<QWidget*()> owner_;
    bool answerByEscape_ = false;
};

// What Escape gives in a box with these buttons (the close box's result
// when none of them is the Escape button).
int EscapeResult(std::uint16_t buttons);

// --- Test hook: lets GUI flows run unattended -------------------------------

// Every box asked for, in order, whether it was shown or answered by the hook.
struct AskedBox {
    std::string caption;
    std::string message;  // as passed (CR LF kept; the error box's full stop added)
    std::uint8_t kind = 0;
    std::uint16_t buttons = 0;
    std::int32_t x = -1;  // -1 when centred
    std::int32_t y = -1;
};
const std::vector<AskedBox>& AskedBoxes();

// The next box is not shown: it returns resultCode at once. Answers queue up,
// one per box, in the order given.
void SetNextAnswer(int resultCode);
// The next box is shown, and once it is on screen `action` runs on it (press
// a key, click a button, close it). Used only when no answer is queued.
void SetNextBoxAction(std::function<void(QMessageBox&)> action);
// Forgets queued answers and actions and the list of asked boxes.
void ClearMessageBoxHooks();

}  // namespace ktrb
