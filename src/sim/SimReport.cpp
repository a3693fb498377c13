/*
 * Renders a SimReport as pretty-printed JSON by hand, one member per line in a fixed order. Quoted
 * escapes strings, Array joins any vector through a formatting callable, and Number prints doubles
 * the same way whatever the locale.
 */
#include <charconv>
#include <cstdio>
#include <string>

#include "image/ImageFile.h"
#include "sim/SimOptions.h"

namespace ktrb::sim {

namespace {

std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

template <typename T, typename Format>
std::string Array(const std::vector<T>& items, Format format)
{
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i != 0) out += ", ";
        out += format(items[i]);
    }
    return out + "]";
}

// Independent of the C locale, which a GUI may have set to use decimal commas.
std::string Number(double value)
{
    char text[64];
    // Fixed notation with six decimals: 1.5 seconds prints as 1.500000.
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    return std::string(text, result.ptr);
}

}  // namespace

std::string SimReport::ToJson() const
{
    // JSON has no hex numbers, so each command byte goes out as a quoted string such as "0x40".
    auto hexByte = [](std::uint8_t byte) {
        char text[8];
        std::snprintf(text, sizeof text, "0x%02X", byte);
        return Quoted(text);
    };
    auto integer = [](int value) { return std::to_string(value); };

    std::string json = "{\n";
    json += "  \"blocks\": " + std::to_string(blocks) + ",\n";
    json += "  \"commands\": " + Array(commands, hexByte) + ",\n";
    json += "  \"ratesSeen\": " + Array(ratesSeen, integer) + ",\n";
    json += "  \"stopBitsSeen\": " + Array(stopBitsSeen, integer) + ",\n";
    json += "  \"sum\": " + std::to_string(sum) + ",\n";
    // The sum is written twice: as a plain number and as the text SumHex makes of it.
    json += "  \"sumHex\": " + Quoted(SumHex(sum)) + ",\n";
    json += "  \"transferSeconds\": " + Number(transferSeconds) + ",\n";
    json += "  \"faultsHit\": " + Array(faultsHit, Quoted) + ",\n";
    json += "  \"endBlockSeen\": " + std::string(endBlockSeen ? "true" : "false") + ",\n";
    json += "  \"sessionsServed\": " + std::to_string(sessionsServed) + ",\n";
    json += "  \"garbledBytes\": " + std::to_string(garbledBytes) + ",\n";
    // The last member has no trailing comma.
    json += "  \"bytesReceived\": " + std::to_string(bytesReceived) + "\n";
    json += "}\n";
    return json;
}

}  // namespace ktrb::sim
