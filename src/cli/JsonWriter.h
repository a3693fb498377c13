#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ktrb::cli {

// A JSON string literal for 8-bit text. '"' and '\' are escaped, control
// characters become \n, \r, \t or \u00XX, and every byte from 0x80 up
// becomes \u0080 to \u00FF: the byte read as Latin-1. The texts are 8-bit
// with no known encoding, so each byte stays recoverable (the code point is
// the byte) and the document is plain ASCII, valid whatever the text holds.
std::string JsonString(std::string_view text);

// Builds one JSON document, two spaces of indentation per level. The caller
// keeps the structure right: Key before each member of an object.
class JsonWriter {
public:
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    JsonWriter& Key(std::string_view name);
    JsonWriter& String(std::string_view text);
    // A string, or null for an empty text.
    JsonWriter& StringOrNull(std::string_view text);
    JsonWriter& Integer(std::int64_t value);
    // Fixed-point with this many decimals, whatever the locale.
    JsonWriter& Number(double value, int decimals);
    JsonWriter& Bool(bool value);
    JsonWriter& Null();

    // The document, ending with a line end once the outermost value is closed.
    std::string Text() const;

private:
    void BeforeValue();
    void Open(char bracket);
    void Close(char bracket);

    std::string text_;
    std::vector<bool> hasMembers_;  // per open object or array
    bool afterKey_ = false;
};

}  // namespace ktrb::cli
