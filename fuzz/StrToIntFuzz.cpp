// StrToInt against a small reference for the unsigned hexadecimal and the
// decimal forms, and a round trip for every accepted text.
//
// Accepted: leading spaces, an optional sign, then decimal digits, or "$",
// "x", "X", "0x", "0X" and hexadecimal digits; nothing after the digits.
// Decimal must fit 32 signed bits with the sign applied; hexadecimal must fit
// 32 bits and fills them. Signed hexadecimal is checked by the round trip only.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "serial/StrToInt.h"

namespace {

bool AllOf(std::string_view s, bool (*pred)(char))
{
    if (s.empty()) return false;
    for (char c : s) {
        if (!pred(c)) return false;
    }
    return true;
}
bool IsDec(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDec(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int HexValue(char c) { return IsDec(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

// The expected result, or nothing when the form is not one the reference decides.
std::optional<std::optional<std::int32_t>> Reference(std::string_view text)
{
    const std::optional<std::int32_t> fails;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    bool isSigned = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        isSigned = true;
        ++i;
    }
    const std::string_view rest = text.substr(i);

    if (AllOf(rest, IsDec)) {
        std::int64_t value = 0;
        for (char c : rest) {
            value = value * 10 + (c - '0');
            if (value > 2147483648LL) return fails;
        }
        if (negative) value = -value;
        if (value > 2147483647LL) return fails;
        return std::optional<std::int32_t>(static_cast<std::int32_t>(value));
    }

    std::size_t prefix = 0;
    if (rest.substr(0, 2) == "0x" || rest.substr(0, 2) == "0X") {
        prefix = 2;
    } else if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')) {
        prefix = 1;
    }
    if (prefix > 0 && AllOf(rest.substr(prefix), IsHex)) {
        if (isSigned) return std::nullopt;  // the sign's effect on hexadecimal: round trip only
        std::uint64_t value = 0;
        for (char c : rest.substr(prefix)) {
            value = value * 16 + static_cast<std::uint64_t>(HexValue(c));
            if (value > 0xFFFFFFFFull) return fails;
        }
        return std::optional<std::int32_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
    }
    return fails;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int32_t> got = ktrb::StrToInt(text);

    if (const auto expected = Reference(text)) {
        if (*expected != got) {
            std::fprintf(stderr, "StrToInt(\"%.*s\"): expected %s, got %s\n", static_cast<int>(size), text.data(),
                         *expected ? std::to_string(**expected).c_str() : "failure",
                         got ? std::to_string(*got).c_str() : "failure");
        }
        KTRB_FUZZ_CHECK(*expected == got);
    }
    if (got) {
        KTRB_FUZZ_CHECK(ktrb::StrToInt(std::to_string(*got)) == got);
    }
    return 0;
}
