#include "shell/win32/DialogTemplate.h"

#include <cstring>

// The header the dialog manager reads: 18 bytes, WORD-packed.
static_assert(sizeof(DLGTEMPLATE) == 18);

namespace ktrb {

EmptyDialogTemplate::EmptyDialogTemplate(DWORD style, DWORD exStyle)
{
    DLGTEMPLATE header{};
    header.style = style;
    header.dwExtendedStyle = exStyle;
    header.cdit = 0;
    header.cx = 100;  // dialog units; each dialog sizes itself in pixels
    header.cy = 50;
    const WORD noMenuClassOrTitle[3] = {0, 0, 0};
    words_.resize((sizeof header + sizeof noMenuClassOrTitle + sizeof(DWORD) - 1) / sizeof(DWORD), 0);
    auto* bytes = reinterpret_cast<unsigned char*>(words_.data());
    std::memcpy(bytes, &header, sizeof header);
    std::memcpy(bytes + sizeof header, noMenuClassOrTitle, sizeof noMenuClassOrTitle);
}

}  // namespace ktrb
