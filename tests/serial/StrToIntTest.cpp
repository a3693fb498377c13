/*
 * Checks StrToInt against a table of texts, each paired with the 32-bit value it must yield or
 * with nullopt when it must be refused. Leading spaces, one sign, leading zeros and the
 * hexadecimal prefixes $, x, X, 0x and 0X are accepted. Hexadecimal takes any 32-bit pattern, so
 * "0xFFFFFFFF" gives -1 and "-$FFFFFFFF" negates that -1 to 1. Decimal must fit int32, and
 * trailing or inner characters, tabs and an embedded NUL are refused.
 */
#include "serial/StrToInt.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ktrb {
namespace {

// One table row; the expected result is an optional, so one equality check covers both accepted
// and refused texts.
struct Case {
    std::string text;
    std::optional<std::int32_t> value;  // nullopt: the text is refused
};

TEST(StrToIntTest, AcceptsDecimalAndHexadecimalAndRefusesTheRest)
{
    const Case cases[] = {
        {"12", 12},
        {"   12", 12},
        {"+12", 12},
        {"-12", -12},
        {"0", 0},
        {"-0", 0},
        {"0007", 7},
        {"$0C", 12},
        {"$0c", 12},
        {"x1F", 31},
        {"X1f", 31},
        {"0x1F", 31},
        {"0X1F", 31},
        {"-$10", -16},
        {"+0x10", 16},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"0xFFFFFFFF", -1},
        {"$80000000", INT32_MIN},
        {"$000000000001", 1},
        {"-$FFFFFFFF", 1},
        {"00000000000000000000012", 12},
        // refused
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"12 ", std::nullopt},
        {"12\r\n", std::nullopt},
        {"\t12", std::nullopt},
        {"1 2", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"$100000000", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"$", std::nullopt},
        {"x", std::nullopt},
        {"0x", std::nullopt},
        {"-0x", std::nullopt},
        {"+-1", std::nullopt},
        {"- 1", std::nullopt},
        {"$ 1", std::nullopt},
        {"$-1", std::nullopt},
        {"12a", std::nullopt},
        {"0x1G", std::nullopt},
        {"COM3", std::nullopt},
        {"1e3", std::nullopt},
        {"0b101", std::nullopt},
        {"0xx1", std::nullopt},
        {"$$1", std::nullopt},
        {std::string("1\0", 2), std::nullopt},
    };
    for (const Case& c : cases) {
        // The message quotes the text, so leading or trailing spaces show in a failure report.
        EXPECT_EQ(StrToInt(c.text), c.value) << "\"" << c.text << "\"";
    }
}

}  // namespace
}  // namespace ktrb
