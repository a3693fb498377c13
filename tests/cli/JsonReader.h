/*
 * Parses one JSON text into a tree of Json values, or gives nothing on any fault. Parse hands the
 * text to a Reader, whose cursor `at` only moves forward. Value looks at the first significant
 * character and calls String, Number, Word or itself for each nested member or item, adding one to
 * the depth each time. Parse then allows only whitespace after the top value. Each Json node sets
 * `kind` and fills only the field that kind uses; the other fields keep their defaults.
 */
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ktrb::test {

// A strict reader of one JSON document (RFC 8259), for tests that hold the
// program's JSON to the standard: any fault, including bytes that are no
// UTF-8, makes Parse give nothing. Strings come out as UTF-8.
struct Json {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    // Held in a std::map, so keys come back sorted and their order in the document is lost; Value
    // rejects a key that appears twice.
    std::map<std::string, Json> members;

    bool IsNull() const { return kind == Kind::Null; }
    // Throws std::out_of_range both for a non-object and for a missing key, so a test that reads a
    // wrong path fails loudly instead of getting a default Null.
    const Json& operator[](const std::string& key) const
    {
        const auto found = members.find(key);
        if (kind != Kind::Object || found == members.end()) throw std::out_of_range("no member " + key);
        return found->second;
    }
    // items.at throws past the end; a non-array has no items, so any index throws.
    const Json& operator[](std::size_t index) const { return items.at(index); }

    // The top value is read at depth 0, and only whitespace may follow it: "{} x" fails on the
    // final size check.
    static std::optional<Json> Parse(std::string_view document)
    {
        Reader reader{document};
        Json value;
        if (!reader.Value(value, 0)) return std::nullopt;
        reader.Blanks();
        if (reader.at != document.size()) return std::nullopt;
        return value;
    }

private:
    struct Reader {
        // Value fails once depth passes 64, so the innermost of 65 nested containers (depth 64)
        // still parses, and one more level fails.
        static constexpr int kMaxDepth = 64;

        std::string_view in;
        // Cursor into `in`, never moved back; a failed step leaves it mid-text and Parse throws
        // the whole result away.
        std::size_t at = 0;

        void Blanks()
        {
            while (at < in.size() && (in[at] == ' ' || in[at] == '\t' || in[at] == '\n' || in[at] == '\r')) ++at;
        }
        // Skips whitespace before looking, so callers never call Blanks before a structural
        // character.
        bool Take(char c)
        {
            Blanks();
            if (at < in.size() && in[at] == c) {
                ++at;
                return true;
            }
            return false;
        }
        // Compares the raw bytes at the cursor, with no whitespace skip and no check of what
        // follows: "truex" matches "true", and Parse then fails on the trailing "x".
        bool Word(std::string_view w)
        {
            if (in.substr(at, w.size()) != w) return false;
            at += w.size();
            return true;
        }
        // Encodes a code point as 1 to 4 bytes; for example 0xE9 gives 0xC0|3 = 0xC3 and 0x80|0x29
        // = 0xA9.
        static void AppendUtf8(std::string& out, std::uint32_t cp)
        {
            if (cp < 0x80) {
                out += static_cast<char>(cp);
            } else if (cp < 0x800) {
                out += static_cast<char>(0xC0 | (cp >> 6));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            } else if (cp < 0x10000) {
                out += static_cast<char>(0xE0 | (cp >> 12));
                out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            } else {
                out += static_cast<char>(0xF0 | (cp >> 18));
                out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
                out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            }
        }
        // Needs four hex digits of either case; the value is only meaningful when it returns true.
        bool Hex4(std::uint32_t& value)
        {
            if (at + 4 > in.size()) return false;
            value = 0;
            for (int i = 0; i < 4; ++i) {
                const char c = in[at++];
                value <<= 4;
                if (c >= '0' && c <= '9')
                    value |= static_cast<std::uint32_t>(c - '0');
                else if (c >= 'a' && c <= 'f')
                    value |= static_cast<std::uint32_t>(c - 'a' + 10);
                else if (c >= 'A' && c <= 'F')
                    value |= static_cast<std::uint32_t>(c - 'A' + 10);
                else
                    return false;
            }
            return true;
        }
        // One UTF-8 sequence, well formed (no overlong forms, no surrogates).
        bool Utf8(std::string& out)
        {
            const auto lead = static_cast<unsigned char>(in[at]);
            // The lead byte sets the length; C0, C1 and F5 to FF give 0 and are refused, since
            // they can only start overlong or out-of-range sequences.
            const int length = lead >= 0xF0 && lead <= 0xF4  ? 4
                               : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xC2 && lead < 0xE0 ? 2
                                                             : 0;
            if (length == 0 || at + length > in.size()) return false;
            // Keeps the lead's payload bits: 0x1F for 2 bytes, 0x0F for 3, 0x07 for 4.
            std::uint32_t cp = lead & (0xFF >> (length + 1));
            for (int i = 1; i < length; ++i) {
                const auto next = static_cast<unsigned char>(in[at + i]);
                if ((next & 0xC0) != 0x80) return false;
                cp = (cp << 6) | (next & 0x3F);
            }
            const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
            // Refuses overlong forms (E0 80 80 decodes to 0, below 0x800), values past 0x10FFFF
            // (F4 90 ...) and encoded surrogates. The original bytes are appended unchanged.
            if (cp < least[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
            out.append(in.substr(at, length));
            at += length;
            return true;
        }
        // Raw bytes below 0x20 are refused and raw bytes from 0x80 up must form valid UTF-8;
        // escapes are decoded, so `out` holds plain UTF-8.
        bool String(std::string& out)
        {
            if (!Take('"')) return false;
            while (at < in.size()) {
                const auto c = static_cast<unsigned char>(in[at]);
                if (c == '"') {
                    ++at;
                    return true;
                }
                if (c < 0x20) return false;
                if (c >= 0x80) {
                    if (!Utf8(out)) return false;
                    continue;
                }
                ++at;
                if (c != '\\') {
                    out += static_cast<char>(c);
                    continue;
                }
                if (at >= in.size()) return false;
                const char e = in[at++];
                switch (e) {
                    case '"': out += '"'; break;
                    case '\\': out += '\\'; break;
                    case '/': out += '/'; break;
                    case 'b': out += '\b'; break;
                    case 'f': out += '\f'; break;
                    case 'n': out += '\n'; break;
                    case 'r': out += '\r'; break;
                    case 't': out += '\t'; break;
                    case 'u': {
                        std::uint32_t cp = 0;
                        if (!Hex4(cp)) return false;
                        if (cp >= 0xD800 && cp <= 0xDBFF) {
                            std::uint32_t low = 0;
                            if (!Word("\\u") || !Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                            return false;
                        }
                        AppendUtf8(out, cp);
                        break;
                    }
                    default: return false;
                }
            }
            return false;
        }
        // Follows the JSON number grammar: "-", "1." and "1e" fail. A leading 0 ends the integer
        // part, so "01" reads as 0 and the trailing "1" then fails the caller.
        bool Number(double& out)
        {
            const std::size_t begin = at;
            if (at < in.size() && in[at] == '-') ++at;
            const auto digits = [this] {
                const std::size_t first = at;
                while (at < in.size() && in[at] >= '0' && in[at] <= '9') ++at;
                return at - first;
            };
            if (at < in.size() && in[at] == '0') {
                ++at;
            } else if (digits() == 0) {
                return false;
            }
            if (at < in.size() && in[at] == '.') {
                ++at;
                if (digits() == 0) return false;
            }
            if (at < in.size() && (in[at] == 'e' || in[at] == 'E')) {
                ++at;
                if (at < in.size() && (in[at] == '+' || in[at] == '-')) ++at;
                if (digits() == 0) return false;
            }
            // std::stod only ever sees text that has already passed the grammar above.
            out = std::stod(std::string(in.substr(begin, at - begin)));
            return true;
        }
        bool Value(Json& v, int depth)
        {
            if (depth > kMaxDepth) return false;
            Blanks();
            if (at >= in.size()) return false;
            const char c = in[at];
            if (c == '{') {
                ++at;
                v.kind = Kind::Object;
                if (Take('}')) return true;
                // After a comma another member or item must follow, so "[1,]" fails when Value
                // reaches "]" and hands it to Number.
                do {
                    std::string key;
                    Json member;
                    if (!String(key) || !Take(':') || !Value(member, depth + 1)) return false;
                    if (!v.members.emplace(key, std::move(member)).second) return false;  // a key twice
                } while (Take(','));
                return Take('}');
            }
            if (c == '[') {
                ++at;
                v.kind = Kind::Array;
                if (Take(']')) return true;
                do {
                    Json item;
                    if (!Value(item, depth + 1)) return false;
                    v.items.push_back(std::move(item));
                } while (Take(','));
                return Take(']');
            }
            if (c == '"') {
                v.kind = Kind::String;
                return String(v.text);
            }
            for (const bool b : {true, false}) {
                if (Word(b ? "true" : "false")) {
                    v.kind = Kind::Bool;
                    v.boolean = b;
                    return true;
                }
            }
            // "null" leaves kind at its default Null.
            if (Word("null")) return true;
            // Any other first character is tried as a number, which refuses anything that is not a
            // digit or "-".
            v.kind = Kind::Number;
            return Number(v.number);
        }
    };
};

}  // namespace ktrb::test
