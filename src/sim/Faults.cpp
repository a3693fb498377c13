/*
 * Reads the simulated radio's faults into SimOptions, one at a time through ApplyFault or as a
 * comma-separated list through ParseFaults. ApplyFault looks the name up in kFaults, whose entries
 * pair a name with the text of what its value must be and a parser; a null text marks a switch.
 * The parsers rest on Number, which takes only decimal or "0x" hexadecimal digits within a range,
 * and on Parts, which splits a value at ':' or ','.
 */
#include "sim/Faults.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <vector>

#include "sim/BootProgram.h"

namespace ktrb::sim {

const char* const kFaultList =
    "silent, sync-rates=R[:R], bad-e6=BYTE, nak-block=N, unplug-after-block=N, ack-error=CMD:CODE, "
    "slow40=SECONDS, noise=N, lose-reply=CMD, line-rate, adapter-latency=MS, sessions=N";

namespace {

constexpr int kMaxRate = 4000000;  // bit/s, a bound against typing slips
constexpr int kMaxBlockNumber = static_cast<int>(kFlashSize / kBlockDataSize) - 1;  // block 4095
constexpr int kMaxNoise = 2048;                      // the writer drops at most 2048 waiting bytes
constexpr int kMaxSessions = 1000000;                // a bound only against typing slips
constexpr int kMaxAdapterLatencyMs = 255;            // the largest latency timer an FTDI adapter takes
constexpr double kMaxSlow40Seconds = 3600;           // likewise
constexpr char kFaultSeparator = ',';                // between the faults of a list
constexpr std::string_view kValueSeparators = ":,";  // between the parts of a value

// The commands whose answer follows the acknowledge rule, and 0x40.
constexpr std::array kAckErrorCommands{kSelect10, kSelect11, kSelectRate3F, kCommand4D, kCommand43, kCommand40};

// A whole number from minimum to maximum: decimal digits, or "0x" and hexadecimal digits.
std::optional<int> Number(std::string_view text, int minimum, int maximum)
{
    // Needs more than two characters, so "0x" alone stays decimal and its 'x' is then refused as a
    // digit.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (hex) text.remove_prefix(2);
    const auto digit = [hex](char c) {
        return hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                   : std::isdigit(static_cast<unsigned char>(c)) != 0;
    };
    // Checking every character first refuses signs, spaces and trailing text such as "12a", which
    // from_chars would stop before and accept in part.
    if (text.empty() || !std::all_of(text.begin(), text.end(), digit)) return std::nullopt;
    // Read as long long, so a value beyond int, such as 5000000000, is refused by the range check
    // rather than wrapped.
    long long value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, hex ? 16 : 10);
    if (result.ec != std::errc() || value < minimum || value > maximum) return std::nullopt;
    return static_cast<int>(value);
}

std::optional<std::uint8_t> Byte(std::string_view text)
{
    const auto value = Number(text, 0, 0xFF);
    if (!value) return std::nullopt;
    return static_cast<std::uint8_t>(*value);
}

// The parts of a value, split at either value separator.
std::vector<std::string_view> Parts(std::string_view text)
{
    std::vector<std::string_view> parts;
    // Always yields at least one part: "9600,4800" gives "9600" and "4800", "9600:" gives "9600"
    // and an empty part, which Number then refuses.
    for (;;) {
        const std::size_t at = text.find_first_of(kValueSeparators);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

bool SyncRates(SimOptions& options, std::string_view value)
{
    std::vector<int> rates;
    for (const std::string_view part : Parts(value)) {
        const auto rate = Number(part, 1, kMaxRate);
        if (!rate) return false;
        rates.push_back(*rate);
    }
    options.syncRates = rates;
    return true;
}

bool BadE6(SimOptions& options, std::string_view value)
{
    options.badE6 = Byte(value);
    return options.badE6.has_value();
}

bool NakBlock(SimOptions& options, std::string_view value)
{
    options.nakBlock = Number(value, 0, kMaxBlockNumber);
    return options.nakBlock.has_value();
}

bool UnplugAfterBlock(SimOptions& options, std::string_view value)
{
    options.unplugAfterBlock = Number(value, 0, kMaxBlockNumber);
    return options.unplugAfterBlock.has_value();
}

bool AckError(SimOptions& options, std::string_view value)
{
    const std::vector<std::string_view> parts = Parts(value);
    // Exactly two parts: "0x10:0x21" gives command 0x10 and code 0x21; "0x10" and "0x10:1:2" are
    // refused.
    if (parts.size() != 2) return false;
    const auto command = Byte(parts[0]);
    const auto code = Byte(parts[1]);
    if (!command || !code || std::ranges::find(kAckErrorCommands, *command) == kAckErrorCommands.end()) return false;
    options.ackError = std::pair{*command, *code};
    return true;
}

bool Slow40(SimOptions& options, std::string_view value)
{
    // from_chars, unlike strtod, ignores the locale's decimal separator.
    double seconds = -1;
    const char* last = value.data() + value.size();
    const auto result = std::from_chars(value.data(), last, seconds);
    // The end check refuses trailing text such as "1.5s", and isfinite refuses the "inf" and "nan"
    // that from_chars accepts.
    if (value.empty() || result.ec != std::errc() || result.ptr != last || !std::isfinite(seconds) || seconds < 0 ||
        seconds > kMaxSlow40Seconds) {
        return false;
    }
    options.slow40Seconds = seconds;
    return true;
}

bool Noise(SimOptions& options, std::string_view value)
{
    const auto noise = Number(value, 0, kMaxNoise);
    if (noise) options.noise = *noise;
    return noise.has_value();
}

bool LoseReply(SimOptions& options, std::string_view value)
{
    options.loseReply = Byte(value);
    return options.loseReply.has_value();
}

bool AdapterLatency(SimOptions& options, std::string_view value)
{
    const auto latency = Number(value, 0, kMaxAdapterLatencyMs);
    if (latency) options.adapterLatencyMs = *latency;
    return latency.has_value();
}

bool Sessions(SimOptions& options, std::string_view value)
{
    const auto sessions = Number(value, 1, kMaxSessions);
    if (sessions) options.sessions = *sessions;
    return sessions.has_value();
}

struct Fault {
    std::string_view name;
    const char* expected;  // what its value must be; nullptr for a switch
    bool (*apply)(SimOptions& options, std::string_view value);
};

// A switch's lambda returns the assigned true, so it never fails.
const Fault kFaults[] = {
    {"silent", nullptr, [](SimOptions& o, std::string_view) { return o.silent = true; }},
    {"line-rate", nullptr, [](SimOptions& o, std::string_view) { return o.lineRate = true; }},
    {"sync-rates", "bit rates separated by colons, e.g. 9600:4800", SyncRates},
    {"bad-e6", "a byte, e.g. 0xE7", BadE6},
    {"nak-block", "a block number 0 to 4095", NakBlock},
    {"unplug-after-block", "a block number 0 to 4095", UnplugAfterBlock},
    {"ack-error", "CMD:CODE with CMD one of 0x10 0x11 0x3F 0x4D 0x43 0x40 and CODE a byte, e.g. 0x10:0x21", AckError},
    {"slow40", "seconds, 0 to 3600", Slow40},
    {"noise", "a byte count 0 to 2048", Noise},
    {"lose-reply", "a command byte, e.g. 0x4B", LoseReply},
    {"adapter-latency", "milliseconds, 0 to 255", AdapterLatency},
    {"sessions", "a number of attempts, 1 to 1000000", Sessions},
};

}  // namespace

std::optional<FaultError> ApplyFault(SimOptions& options, std::string_view name, std::optional<std::string_view> value)
{
    const auto fault = std::ranges::find(kFaults, name, &Fault::name);
    FaultError error;
    error.name = name;
    error.value = value.value_or("");
    error.item = value ? error.name + "=" + error.value : error.name;
    // A switch is an entry found with no expected text.
    const bool isSwitch = fault != std::end(kFaults) && fault->expected == nullptr;
    // An unknown name, or a switch given "=...", is reported as unknown with expected left empty.
    if (fault == std::end(kFaults) || (isSwitch && value)) {
        error.unknown = true;
        return error;
    }
    SimOptions changed = options;  // a refused value changes nothing
    // A valued fault written without "=" gets an empty value, which each parser refuses, so
    // "nak-block" alone reports what its value must be.
    if (!fault->apply(changed, value.value_or(""))) {
        error.expected = fault->expected;
        return error;
    }
    options = std::move(changed);
    return std::nullopt;
}

ParsedFaults ParseFaults(std::string_view faults, SimOptions options)
{
    ParsedFaults parsed{std::move(options), std::nullopt};
    // Stops at the first refused item; items after it are not read.
    while (!faults.empty() && !parsed.error) {
        const std::size_t end = faults.find(kFaultSeparator);
        const std::string_view item = faults.substr(0, end);
        // Drops the item and its comma, or everything when this item is the last.
        faults.remove_prefix(end == std::string_view::npos ? faults.size() : end + 1);
        // Empty items, from ",," or a trailing comma, are passed over.
        if (item.empty()) continue;
        // Splits at the first '=': "sync-rates=9600:4800" gives name "sync-rates" and value
        // "9600:4800". Since commas end items first, "sync-rates=9600,4800" becomes
        // "sync-rates=9600" and an unknown fault "4800".
        const std::size_t equals = item.find('=');
        const std::optional<std::string_view> value =
            equals == std::string_view::npos ? std::nullopt : std::optional(item.substr(equals + 1));
        parsed.error = ApplyFault(parsed.options, item.substr(0, equals), value);
    }
    return parsed;
}

}  // namespace ktrb::sim
