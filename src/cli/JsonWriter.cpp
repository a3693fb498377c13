/*
 * Builds one pretty-printed JSON document piece by piece. Every key or value first calls
 * BeforeValue, which writes the comma, line end and indentation its enclosing container needs.
 * Open and Close push and pop one flag per level that records whether that level has a member yet.
 * afterKey_ keeps the value that follows a Key on the key's line. Text adds the final line end
 * only once no container is left open.
 */
#include "cli/JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace ktrb::cli {

std::string JsonString(std::string_view text)
{
    std::string json = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"': json += "\\\""; break;
            case '\\': json += "\\\\"; break;
            case '\n': json += "\\n"; break;
            case '\r': json += "\\r"; break;
            case '\t': json += "\\t"; break;
            default:
                if (byte < 0x20 || byte >= 0x7F) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(byte));
                    json += escaped;
                } else {
                    json += c;
                }
        }
    }
    return json + "\"";
}

// Trace of BeginObject, Key("a"), Integer(1), Key("b"), Integer(2), EndObject: Key "a" sees false,
// writes "\n" and two spaces; Integer returns at afterKey_; Key "b" sees true and writes ",\n".
// The result is {\n  "a": 1,\n  "b": 2\n}.
void JsonWriter::BeforeValue()
{
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    // At the top level nothing goes before the value, so the document begins directly with it.
    if (hasMembers_.empty()) return;
    text_ += hasMembers_.back() ? ",\n" : "\n";
    hasMembers_.back() = true;
    text_.append(hasMembers_.size() * 2, ' ');
}

void JsonWriter::Open(char bracket)
{
    BeforeValue();
    text_ += bracket;
    hasMembers_.push_back(false);
}

// Must follow a matching Open. An empty container closes on its own line as "{}" or "[]"; a
// container with members gets its bracket on a new line at the parent's indentation.
void JsonWriter::Close(char bracket)
{
    const bool members = hasMembers_.back();
    hasMembers_.pop_back();
    if (members) {
        text_ += '\n';
        text_.append(hasMembers_.size() * 2, ' ');
    }
    text_ += bracket;
}

JsonWriter& JsonWriter::BeginObject()
{
    Open('{');
    return *this;
}

JsonWriter& JsonWriter::EndObject()
{
    Close('}');
    return *this;
}

JsonWriter& JsonWriter::BeginArray()
{
    Open('[');
    return *this;
}

JsonWriter& JsonWriter::EndArray()
{
    Close(']');
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view name)
{
    BeforeValue();
    text_ += JsonString(name) + ": ";
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view text)
{
    BeforeValue();
    text_ += JsonString(text);
    return *this;
}

// For example, StringOrNull("") writes null, not "".
JsonWriter& JsonWriter::StringOrNull(std::string_view text) { return text.empty() ? Null() : String(text); }

JsonWriter& JsonWriter::Integer(std::int64_t value)
{
    BeforeValue();
    text_ += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::Number(double value, int decimals)
{
    char digits[64];
    // The conversion comes before BeforeValue, because Null calls BeforeValue itself; otherwise a
    // failed number would write its separator twice. Number(3.14159, 2) gives "3.14".
    const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
    if (!std::isfinite(value) || result.ec != std::errc()) return Null();  // JSON has no NaN or infinity
    BeforeValue();
    text_.append(digits, result.ptr);
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value)
{
    BeforeValue();
    text_ += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Null()
{
    BeforeValue();
    text_ += "null";
    return *this;
}

// An empty hasMembers_ with some text means the outermost value is complete; a document still open
// gets no trailing line end.
std::string JsonWriter::Text() const { return hasMembers_.empty() && !text_.empty() ? text_ + "\n" : text_; }

}  // namespace ktrb::cli
