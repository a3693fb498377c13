/*
 * Turns a whole firmware text into its enciphered or deciphered form, one line at a time with
 * LineCursor, keeping each line's ending and the tail from a 0x1A byte on. In both directions a
 * single key index runs from 0 over the S0 line and every later line, so DecipherLineInto and
 * EncipherLineInto must see the lines in the same order. EncipherFileText refuses, through
 * CheckCarriable, any line whose enciphered bytes the line rules would split or misread.
 */
#include "image/SflText.h"

#include <cstdint>
#include <cstdio>

#include "image/Decipher.h"
#include "image/ImageError.h"
#include "image/TextLines.h"

namespace ktrb {

namespace {

// Bytes the line rules cannot carry inside a line.
bool IsUncarriable(char c) { return c == '\n' || c == '\r' || c == 0x1A; }

// The S0 line begins "VS" by rule; in it only the enciphered rest is checked.
void CheckCarriable(const std::string& enciphered, bool s0Line, const std::string& fileName, long lineNumber)
{
    for (std::size_t i = s0Line ? 2 : 0; i < enciphered.size(); ++i) {
        if (IsUncarriable(enciphered[i])) {
            char byte[8];
            std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(enciphered[i]));
            throw ImageError(fileName, lineNumber,
                             "cannot be enciphered: column " + std::to_string(i + 1) + " would become the byte " +
                                 byte + ", which a firmware line cannot carry");
        }
    }
    if (!s0Line && enciphered.starts_with("VS")) {
        throw ImageError(fileName, lineNumber,
                         "cannot be enciphered: the enciphered line would begin \"VS\" and be read as an S0 line");
    }
}

}  // namespace

std::string DecipherFileText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    LineCursor lines(text);
    std::string_view line;
    std::string deciphered;
    std::int32_t keyIndex = 0;
    bool header = true;
    bool decipher = false;
    while (lines.Next(line)) {
        // Once a header line begins "VS", every later line is deciphered, because decipher is
        // never reset.
        if (header && line.starts_with("VS")) decipher = true;
        if (decipher) {
            DecipherLineInto(line, keyIndex, deciphered);
            line = deciphered;
        }
        // The S0 test runs on the deciphered text, so a "VS" line ends the header only when its
        // deciphered form holds "S0".
        if (header && line.find("S0") != std::string_view::npos) header = false;
        out += line;
        out += lines.Ending();
    }
    // Whatever followed a 0x1A byte is appended unread, as it stood.
    out += lines.Tail();
    return out;
}

std::string EncipherFileText(std::string_view text, const std::string& fileName)
{
    std::string out;
    out.reserve(text.size());
    LineCursor lines(text);
    std::string_view line;
    std::string enciphered;
    std::int32_t keyIndex = 0;
    bool header = true;
    while (lines.Next(line)) {
        if (header) {
            if (line.starts_with("VS")) {
                throw ImageError(fileName, lines.LineNumber(),
                                 "the line begins \"VS\": the file is enciphered already");
            }
            // Plain header lines are copied as they are, and the key index does not advance over
            // them.
            if (line.find("S0") == std::string_view::npos) {
                out += line;  // a header line stays plain
                out += lines.Ending();
                continue;
            }
            // A header line holding "S0" but not at its start is refused, since the enciphered
            // file would end its header here without deciphering.
            if (!line.starts_with("S0")) {
                throw ImageError(fileName, lines.LineNumber(),
                                 "the header line holds \"S0\"; the enciphered form would end its header here "
                                 "without deciphering");
            }
            header = false;
            // The true argument makes the S0 line come out as "VS" and the enciphered rest, the
            // form ReadImageLines looks for.
            EncipherLineInto(line, keyIndex, true, enciphered);
            CheckCarriable(enciphered, true, fileName, lines.LineNumber());
        } else {
            EncipherLineInto(line, keyIndex, false, enciphered);
            CheckCarriable(enciphered, false, fileName, lines.LineNumber());
        }
        out += enciphered;
        out += lines.Ending();
    }
    // header is still true only when no line holding "S0" was reached.
    if (header) {
        throw ImageError(fileName, 0, "no S0 record: there is nothing to encipher (no line begins \"S0\")");
    }
    out += lines.Tail();
    return out;
}

}  // namespace ktrb
