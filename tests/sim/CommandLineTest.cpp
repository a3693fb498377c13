// ktrb583-sim's option values.

#include "sim/CommandLine.h"

#include <gtest/gtest.h>

namespace ktrb::sim {
namespace {

// ToOptions turns each text field of CommandLine into a typed SimOptions value. Bytes and counts
// take hex with a 0x prefix or plain decimal, so "0x10" gives an adapter latency of 16 ms. The
// ack-error text splits at its colon into a command byte and a code: 0x3F and 36 here. slow40 is
// read as seconds with a fractional part.
TEST(SimCommandLine, AcceptsBytesInHexAndDecimal)
{
    CommandLine line;
    line.link = "/tmp/x";
    line.badE6 = "0xE7";
    line.ackError = "0x3F:36";
    line.syncRates = "9600,4800";
    line.slow40 = "1.5";
    line.loseReply = "0x4B";
    line.adapterLatency = "0x10";
    SimOptions options;
    std::string error;
    ASSERT_TRUE(ToOptions(line, options, error)) << error;
    EXPECT_EQ(options.badE6, std::uint8_t{0xE7});
    ASSERT_TRUE(options.ackError.has_value());
    EXPECT_EQ(options.ackError->first, 0x3F);
    EXPECT_EQ(options.ackError->second, 36);
    EXPECT_EQ(options.syncRates, (std::vector<int>{9600, 4800}));
    EXPECT_DOUBLE_EQ(options.slow40Seconds, 1.5);
    EXPECT_EQ(options.loseReply, std::uint8_t{0x4B});
    EXPECT_EQ(options.adapterLatencyMs, 16);

    // Only loseReply changes between the two calls, and the same options object is filled again.
    // Plain 80 is decimal, so it gives the byte 0x50 and not 0x80.
    line.loseReply = "80";  // decimal: the end block's command
    ASSERT_TRUE(ToOptions(line, options, error)) << error;
    EXPECT_EQ(options.loseReply, std::uint8_t{0x50});
}

// A member pointer chooses which text field of CommandLine gets the bad value. This lets one test
// body cover every option that must be refused.
struct BadOption {
    const char* name;
    std::string CommandLine::*field;  // the option's text ...
    const char* value;                // ... set to this
    const char* option;               // named in the error
};

// gtest finds this PrintTo overload for the parameter, so a failure shows the case's name rather
// than a dump of the struct's bytes.
void PrintTo(const BadOption& c, std::ostream* os) { *os << c.name; }

class SimCommandLineBad : public ::testing::TestWithParam<BadOption> {};

TEST_P(SimCommandLineBad, IsRefusedNamingTheOption)
{
    CommandLine line;
    line.link = "/tmp/x";
    // Assigns through the member pointer. link is set first, so the chosen option is the only
    // thing that can be wrong.
    line.*GetParam().field = GetParam().value;
    SimOptions options;
    std::string error;
    EXPECT_FALSE(ToOptions(line, options, error));
    // The error must quote the option with its dashes, such as "--bad-e6", so the user can tell
    // which flag to correct.
    EXPECT_NE(error.find(GetParam().option), std::string::npos) << error;
}

// The cases test limits: 4096 blocks and a latency of 256 are refused, while the fault tests
// accept 4095 and 255. "E6" without a prefix is not read as hex, and "1,5" is not read as a
// decimal. The lambda names each instance after its name field.
INSTANTIATE_TEST_SUITE_P(
    Values, SimCommandLineBad,
    ::testing::Values(BadOption{"ByteTooBig", &CommandLine::badE6, "0x100", "--bad-e6"},
                      BadOption{"NotANumber", &CommandLine::badE6, "E6", "--bad-e6"},
                      BadOption{"EmptyRate", &CommandLine::syncRates, "9600,", "--sync-rates"},
                      BadOption{"NotAnAckCommand", &CommandLine::ackError, "0x27:1", "--ack-error"},
                      BadOption{"NoErrorCode", &CommandLine::ackError, "0x10", "--ack-error"},
                      BadOption{"BlockBeyondFlash", &CommandLine::nakBlock, "4096", "--nak-block"},
                      BadOption{"NegativeBlock", &CommandLine::unplugAfterBlock, "-1", "--unplug-after-block"},
                      BadOption{"DecimalComma", &CommandLine::slow40, "1,5", "--slow40"},
                      BadOption{"LostReplyBeyondAByte", &CommandLine::loseReply, "0x150", "--lose-reply"},
                      BadOption{"LostReplyNotANumber", &CommandLine::loseReply, "4B", "--lose-reply"},
                      BadOption{"NoSessions", &CommandLine::sessions, "0", "--sessions"},
                      BadOption{"LatencyBeyondFtdi", &CommandLine::adapterLatency, "256", "--adapter-latency"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace ktrb::sim
