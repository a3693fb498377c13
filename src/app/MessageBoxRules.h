#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "radio/WriteUi.h"

namespace ktrb {

// What every front end's message boxes share: captions, buttons, the default
// and Escape buttons, the error box's text. The toolkit draws them.

// The application's title: the caption of its error box and of the custom
// message kind. The same in both file modes.
inline constexpr const char* kApplicationTitle = "KTRB583 for QV-614 Series (for .mot)";

// Button bits of a set and their results. The system itself uses OK and Cancel.
inline constexpr int kButtonBitYes = 0, kButtonBitNo = 1, kButtonBitOk = 2, kButtonBitCancel = 3, kButtonBitAbort = 4,
                     kButtonBitRetry = 5, kButtonBitIgnore = 6, kButtonBitAll = 7, kButtonBitNoToAll = 8,
                     kButtonBitYesToAll = 9, kButtonBitHelp = 10;
inline constexpr int kResultYes = 6, kResultNo = 7, kResultAbort = 3, kResultRetry = 4, kResultIgnore = 5,
                     kResultAll = 8, kResultNoToAll = 9, kResultYesToAll = 10;

// Closing a box from its title bar gives this, whatever buttons it shows.
inline constexpr int kResultClosedBox = kResultCancel;

struct BoxButton {
    int bit;              // in the button set
    const char* caption;  // UTF-8, with its mnemonic
    int result;
};

// The buttons of a set, left to right in bit order. Help (bit 10) has no
// help file to show and is left out.
std::vector<BoxButton> BoxButtons(std::uint16_t buttons);

// The caption of a dialog kind (UTF-8): 0 "警告", 1 "エラー", 2 "情報",
// 3 "確認"; the application title for the custom kind 4 and any other code.
const char* KindCaption(std::uint8_t kind);
// A kind code the boxes know: any other code is shown as the custom kind.
std::uint8_t KnownKind(std::uint8_t kind);

// Enter presses OK, else Yes, else Retry; Escape presses Cancel, else No,
// else OK. Nothing when the set has none of them.
std::optional<int> DefaultButtonBit(std::uint16_t buttons);
std::optional<int> EscapeButtonBit(std::uint16_t buttons);

// The error box's text: the message with a full stop appended unless it
// ends in one.
std::string ErrorBoxText(const std::string& message);

}  // namespace ktrb
