/*
 * Escapes each control byte of the text into a copy so that an outside name cannot break a printed
 * line. Bytes from 0x80 up pass the first test unchanged.
 */
#include "cli/Printable.h"

#include <cstdio>

namespace ktrb::cli {

std::string Printable(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            shown += c;
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\t') {
            shown += "\\t";
        } else {
            char escaped[8];
            // Every other escape has four characters: byte 0x01 becomes \x01. The eight-byte
            // buffer holds them and the terminator.
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(byte));
            shown += escaped;
        }
    }
    return shown;
}

}  // namespace ktrb::cli
