/*
 * Turns a message box's button bit set and kind code into what a front end draws: the buttons in
 * table order, the caption, and which buttons Enter and Escape press. Each lookup tests the set's
 * bits with Has, and FirstOf picks the first present bit from a priority list.
 */
#include "app/MessageBoxRules.h"

#include <initializer_list>
#include <iterator>

namespace ktrb {

namespace {

// Table order is the left-to-right order BoxButtons returns. Help (bit 10) has no row, so a set
// holding only that bit shows no buttons.
const BoxButton kButtons[] = {
    {kButtonBitYes, "&Yes", kResultYes},
    {kButtonBitNo, "&No", kResultNo},
    {kButtonBitOk, "OK", kResultOk},
    {kButtonBitCancel, "キャンセル", kResultCancel},
    {kButtonBitAbort, "&Abort", kResultAbort},
    {kButtonBitRetry, "&Retry", kResultRetry},
    {kButtonBitIgnore, "&Ignore", kResultIgnore},
    {kButtonBitAll, "&All", kResultAll},
    {kButtonBitNoToAll, "N&o to All", kResultNoToAll},
    {kButtonBitYesToAll, "Yes to &All", kResultYesToAll},
};

// By kind code; the custom kind's caption is the application title.
const char* const kKindCaptions[] = {"警告", "エラー", "情報", "確認", kApplicationTitle};

// Bits count from 0: for buttons 0x0006 (No and OK), bits 1 and 2 test true and bit 0 tests false.
bool Has(std::uint16_t buttons, int bit) { return (buttons & (1u << bit)) != 0; }

// Priority follows the list's order, not bit value: for Yes|OK, the list {OK, Yes, Retry} gives
// OK.
std::optional<int> FirstOf(std::uint16_t buttons, std::initializer_list<int> bits)
{
    for (int bit : bits)
        if (Has(buttons, bit)) return bit;
    return std::nullopt;
}

}  // namespace

std::vector<BoxButton> BoxButtons(std::uint16_t buttons)
{
    std::vector<BoxButton> shown;
    for (const BoxButton& button : kButtons)
        if (Has(buttons, button.bit)) shown.push_back(button);
    return shown;
}

// Codes 0 to 4 index kKindCaptions as they are; any higher code, such as 7, is replaced by
// kKindCustom.
std::uint8_t KnownKind(std::uint8_t kind) { return kind < std::size(kKindCaptions) ? kind : kKindCustom; }

const char* KindCaption(std::uint8_t kind) { return kKindCaptions[KnownKind(kind)]; }

std::optional<int> DefaultButtonBit(std::uint16_t buttons)
{
    return FirstOf(buttons, {kButtonBitOk, kButtonBitYes, kButtonBitRetry});
}

std::optional<int> EscapeButtonBit(std::uint16_t buttons)
{
    return FirstOf(buttons, {kButtonBitCancel, kButtonBitNo, kButtonBitOk});
}

std::string ErrorBoxText(const std::string& message)
{
    std::string text = message;
    // An empty message becomes "."; "Failed" becomes "Failed."; "Done." stays as it is.
    if (text.empty() || text.back() != '.') text += '.';
    return text;
}

}  // namespace ktrb
