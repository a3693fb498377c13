/*
 * Builds each message box from the shared button rules, opens it in the page and waits in its own
 * loop for the page's answer. All three public methods go through Ask; only AskUserAt passes a
 * position, the others pass -1 for both coordinates.
 */
#include "shell/web/WebMessageBoxes.h"

#include <optional>

#include "app/MessageBoxRules.h"
#include "shell/web/Page.h"

namespace ktrb {

namespace {

// A caption without its mnemonic marks ("&Yes" shows "Yes").
std::string WithoutMnemonic(const char* caption)
{
    std::string text;
    for (const char* c = caption; *c != '\0'; ++c) {
        // A '&' is dropped and the character after it kept, so "&&" gives "&"; a '&' at the very
        // end stays.
        if (*c == '&' && c[1] != '\0') ++c;
        text += *c;
    }
    return text;
}

// Gives 0 when there is no such bit or no button of the set has it.
int ResultOfBit(std::uint16_t buttons, std::optional<int> bit)
{
    if (!bit) return 0;
    for (const BoxButton& button : BoxButtons(buttons))
        if (button.bit == *bit) return button.result;
    return 0;
}

int Ask(const std::string& caption, std::uint8_t kind, const std::string& message, std::uint16_t buttons,
        std::int32_t x, std::int32_t y)
{
    page::BoxLayout box;
    box.caption = caption;
    box.kind = KnownKind(kind);
    box.text = message;
    for (const BoxButton& button : BoxButtons(buttons)) {
        box.captions.push_back(WithoutMnemonic(button.caption));
        box.results.push_back(button.result);
    }
    box.defaultResult = ResultOfBit(buttons, DefaultButtonBit(buttons));
    box.escapeResult = ResultOfBit(buttons, EscapeButtonBit(buttons));
    box.x = x;
    box.y = y;
    page::OpenMessageBox(box);
    // Modal: only the box's own answer counts.
    for (;;) {
        page::Wait(-1);
        // Events other than the box's answer are read here and never dispatched, so the main
        // window's handlers see none of them while the box is open.
        while (const std::optional<page::Event> event = page::Poll()) {
            if (event->name == "box") {
                page::CloseMessageBox();
                return event->value;
            }
        }
    }
}

}  // namespace

int WebMessageBoxes::AskUser(const std::string& message, std::uint8_t kind, std::uint16_t buttons)
{
    return Ask(KindCaption(kind), kind, message, buttons, -1, -1);
}

int WebMessageBoxes::AskUserAt(const std::string& message, std::uint8_t kind, std::uint16_t buttons, std::int32_t x,
                               std::int32_t y)
{
    return Ask(KindCaption(kind), kind, message, buttons, x, y);
}

void WebMessageBoxes::ShowErrorBox(const std::string& message)
{
    Ask(kApplicationTitle, kKindError, ErrorBoxText(message), kButtonsOk, -1, -1);
}

}  // namespace ktrb
