// The one parser of the simulated radio's faults: ktrb583-sim's options and
// ktrb583-cli's --simulate FAULTS read the same syntax with the same limits.

#include "sim/Faults.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <string>

namespace ktrb::sim {
namespace {

// Applies one change to default SimOptions. Each expected case then lists only the fields it sets,
// and every other field must stay at its default.
SimOptions With(const std::function<void(SimOptions&)>& change)
{
    SimOptions options;
    change(options);
    return options;
}

// Checks each field on its own, so a failure names the field that differs. EXPECT_DOUBLE_EQ lets
// the seconds differ by a few units in the last place.
void ExpectSame(const SimOptions& actual, const SimOptions& expected)
{
    EXPECT_EQ(actual.syncRates, expected.syncRates);
    EXPECT_EQ(actual.silent, expected.silent);
    EXPECT_EQ(actual.badE6, expected.badE6);
    EXPECT_EQ(actual.nakBlock, expected.nakBlock);
    EXPECT_EQ(actual.unplugAfterBlock, expected.unplugAfterBlock);
    EXPECT_EQ(actual.ackError, expected.ackError);
    EXPECT_DOUBLE_EQ(actual.slow40Seconds, expected.slow40Seconds);
    EXPECT_EQ(actual.loseReply, expected.loseReply);
    EXPECT_EQ(actual.noise, expected.noise);
    EXPECT_EQ(actual.lineRate, expected.lineRate);
    EXPECT_EQ(actual.adapterLatencyMs, expected.adapterLatencyMs);
    EXPECT_EQ(actual.sessions, expected.sessions);
}

struct GoodCase {
    const char* text;
    SimOptions options;
};

void PrintTo(const GoodCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class GoodFaults : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodFaults, GiveTheirOptions)
{
    // The streamed message is evaluated only when the assertion fails, which is when error holds a
    // value. So error->item is never read while error is empty.
    const ParsedFaults parsed = ParseFaults(GetParam().text);
    ASSERT_FALSE(parsed.error) << parsed.error->item;
    ExpectSame(parsed.options, GetParam().options);
}

using Code = std::pair<std::uint8_t, std::uint8_t>;

// The empty text gives default options. The accepted limits appear here: block 4095, 3600 seconds,
// noise 2048, latency 255 and a million sessions. Refused cases just past these limits appear in
// BadFaults.
INSTANTIATE_TEST_SUITE_P(
    Texts, GoodFaults,
    ::testing::Values(GoodCase{"", SimOptions{}},
                      GoodCase{"silent,line-rate", With([](auto& o) { o.silent = o.lineRate = true; })},
                      // Rates by colons, and by commas where no list of faults is around them.
                      GoodCase{"sync-rates=4800:2400", With([](auto& o) {
                                   o.syncRates = {4800, 2400};
                               })},
                      GoodCase{"sync-rates=4800,line-rate", With([](auto& o) {
                                   // The comma after 4800 ends the rate list because "line-rate"
                                   // follows as a fault of its own.
                                   o.syncRates = {4800};
                                   o.lineRate = true;
                               })},
                      GoodCase{"bad-e6=0xE7,nak-block=4095", With([](auto& o) {
                                   o.badE6 = 0xE7;
                                   o.nakBlock = 4095;
                               })},
                      GoodCase{"unplug-after-block=0X10", With([](auto& o) { o.unplugAfterBlock = 16; })},
                      GoodCase{"ack-error=0x40:0", With([](auto& o) {
                                   o.ackError = Code{0x40, 0x00};
                               })},
                      GoodCase{"ack-error=16:0x21", With([](auto& o) {
                                   // Each half of the colon pair is read on its own: the command
                                   // is in decimal (16 = 0x10) and the code is in hex.
                                   o.ackError = Code{0x10, 0x21};
                               })},
                      GoodCase{"slow40=2.5", With([](auto& o) { o.slow40Seconds = 2.5; })},
                      GoodCase{"slow40=3600", With([](auto& o) { o.slow40Seconds = 3600; })},
                      GoodCase{"noise=2048,lose-reply=80", With([](auto& o) {
                                   o.noise = 2048;
                                   // lose-reply=80 is decimal, so the byte is 0x50.
                                   o.loseReply = 0x50;
                               })},
                      GoodCase{"sessions=1000000", With([](auto& o) { o.sessions = 1000000; })},
                      GoodCase{"line-rate,adapter-latency=16", With([](auto& o) {
                                   o.lineRate = true;
                                   o.adapterLatencyMs = 16;
                               })},
                      GoodCase{"adapter-latency=255", With([](auto& o) { o.adapterLatencyMs = 255; })},
                      // Empty items are passed over; a later fault of the same name wins.
                      GoodCase{",nak-block=1,,nak-block=2,", With([](auto& o) { o.nakBlock = 2; })}),
    [](const auto& testInfo) { return "Case" + std::to_string(testInfo.index); });

// unknown is true when the item's name is not a fault at all. It is false for a known fault whose
// value is bad or missing. item is the exact text quoted back in the error.
struct BadCase {
    const char* text;
    bool unknown;
    const char* item;  // the fault named in the error
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class BadFaults : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadFaults, AreRefusedNamingTheFault)
{
    const ParsedFaults parsed = ParseFaults(GetParam().text);
    ASSERT_TRUE(parsed.error);
    EXPECT_EQ(parsed.error->unknown, GetParam().unknown);
    EXPECT_EQ(parsed.error->item, GetParam().item);
    // A known fault's error describes what value was expected. An unknown item's error has no
    // description, so expected.empty() must match unknown.
    EXPECT_EQ(parsed.error->expected.empty(), GetParam().unknown);
}

// "silent=1" counts as unknown, so a flag given a value is not recognised. "slow40=1,5" splits at
// the comma, and the stray "5" is the item named. A sign or a space before the digits, "0x" with
// no digits, "inf" and "4000001" rates are all refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, BadFaults,
    ::testing::Values(
        BadCase{"nak=3", true, "nak=3"}, BadCase{"silent=1", true, "silent=1"},
        BadCase{"line-rate,bogus", true, "bogus"}, BadCase{"nak-block", false, "nak-block"},
        BadCase{"nak-block=4096", false, "nak-block=4096"}, BadCase{"nak-block=-1", false, "nak-block=-1"},
        BadCase{"nak-block=+1", false, "nak-block=+1"}, BadCase{"nak-block= 1", false, "nak-block= 1"},
        BadCase{"bad-e6=$21", false, "bad-e6=$21"}, BadCase{"bad-e6=0x100", false, "bad-e6=0x100"},
        BadCase{"bad-e6=0x", false, "bad-e6=0x"}, BadCase{"sync-rates=", false, "sync-rates="},
        BadCase{"sync-rates=9600:", false, "sync-rates=9600:"},
        BadCase{"sync-rates=4000001", false, "sync-rates=4000001"},
        BadCase{"ack-error=0x27:1", false, "ack-error=0x27:1"}, BadCase{"ack-error=0x10", false, "ack-error=0x10"},
        BadCase{"ack-error=0x10:1:2", false, "ack-error=0x10:1:2"}, BadCase{"slow40=1,5", true, "5"},
        BadCase{"slow40=3600.5", false, "slow40=3600.5"}, BadCase{"slow40=-1", false, "slow40=-1"},
        BadCase{"slow40=inf", false, "slow40=inf"}, BadCase{"noise=2049", false, "noise=2049"},
        BadCase{"lose-reply=0x150", false, "lose-reply=0x150"}, BadCase{"sessions=0", false, "sessions=0"},
        BadCase{"adapter-latency=256", false, "adapter-latency=256"},
        BadCase{"adapter-latency", false, "adapter-latency"}),
    [](const auto& testInfo) { return "Case" + std::to_string(testInfo.index); });

// The front ends' own defaults stand until a fault says otherwise: the
// command-line writer serves one attempt more than its retries.
TEST(ParseFaults, KeepsTheGivenOptionsWhereNoFaultSpeaks)
{
    SimOptions base;
    base.sessions = 3;
    // With base options given, fields that no fault names keep the base value: sessions stays 3
    // until "sessions=5" overrides it.
    EXPECT_EQ(ParseFaults("nak-block=1", base).options.sessions, 3);
    EXPECT_EQ(ParseFaults("nak-block=1,sessions=5", base).options.sessions, 5);
}

// A refused value changes nothing of the options it was to go into.
TEST(ApplyFault, ARefusedValueChangesNothing)
{
    SimOptions options;
    // ApplyFault returns false when it accepts a value and true when it refuses one. The refused
    // 0x112 must leave the earlier 0x12 in place.
    ASSERT_FALSE(ApplyFault(options, "bad-e6", "0x12"));
    ASSERT_TRUE(ApplyFault(options, "bad-e6", "0x112"));
    EXPECT_EQ(options.badE6, std::uint8_t{0x12});
}

// Seconds are read with a full stop whatever the locale says: a German
// locale's decimal comma must not turn "2.5" into 2 or a refusal.
TEST(ParseFaults, ReadsSecondsWithoutTheLocale)
{
    // The locale name is copied into a string because a later setlocale call may overwrite the
    // text that this pointer points to.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    bool commaLocale = false;
    // Locale names are spelled differently across systems. The loop takes the first one that
    // exists and really uses a comma as its decimal point.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "German_Germany.1252", "German"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr && *std::localeconv()->decimal_point == ',') {
            commaLocale = true;
            break;
        }
    }
    // Restores the locale before skipping, so later tests in the same process do not run with a
    // comma locale.
    if (!commaLocale) {
        std::setlocale(LC_NUMERIC, previous.c_str());
        GTEST_SKIP() << "no locale with a decimal comma on this system";
    }
    const ParsedFaults parsed = ParseFaults("slow40=2.5");
    // Restores the locale before any assertion, because a failing ASSERT returns early and would
    // leave the locale changed.
    std::setlocale(LC_NUMERIC, previous.c_str());
    ASSERT_FALSE(parsed.error) << parsed.error->item;
    EXPECT_DOUBLE_EQ(parsed.options.slow40Seconds, 2.5);
}

}  // namespace
}  // namespace ktrb::sim
