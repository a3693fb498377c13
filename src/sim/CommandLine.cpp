#include "sim/CommandLine.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "sim/BootProgram.h"

namespace ktrb::sim {

namespace {

constexpr int kMaxBlockNumber = static_cast<int>(kFlashSize / kBlockDataSize) - 1;  // block 4095
constexpr int kMaxNoiseOption = 2048;      // the writer drops at most 2048 waiting bytes
constexpr int kMaxSessions = 1000000;      // a bound only against typing slips
constexpr double kMaxSlow40Seconds = 3600; // likewise

// The commands whose answer follows the acknowledge rule, and 0x40.
constexpr std::array kAckErrorCommands{kSelect10, kSelect11, kSelectRate3F, kCommand4D, kCommand43, kCommand40};

}  // namespace

std::optional<int> ParseInt(const std::string& text, int minimum, int maximum) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* first = text.data() + (hex ? 2 : 0);
    const char* last = text.data() + text.size();
    if (first == last) return std::nullopt;
    long long value = 0;
    const auto result = std::from_chars(first, last, value, hex ? 16 : 10);
    if (result.ec != std::errc() || result.ptr != last || value < minimum || value > maximum) return std::nullopt;
    return static_cast<int>(value);
}

std::optional<std::uint8_t> ParseByte(const std::string& text) {
    const auto value = ParseInt(text, 0, 0xFF);
    if (!value) return std::nullopt;
    return static_cast<std::uint8_t>(*value);
}

bool ToOptions(const CommandLine& commandLine, SimOptions& options, std::string& error) {
    auto fail = [&error](const std::string& option, const std::string& text, const std::string& expected) {
        error = "--" + option + " " + text + ": expected " + expected;
        return false;
    };
    if (commandLine.link.empty()) return fail("link", "", "a path for the link to the simulated port");

    if (!commandLine.syncRates.empty()) {
        options.syncRates.clear();
        std::size_t start = 0;
        while (start <= commandLine.syncRates.size()) {
            const std::size_t comma = std::min(commandLine.syncRates.find(',', start), commandLine.syncRates.size());
            const auto rate = ParseInt(commandLine.syncRates.substr(start, comma - start), 1, 4000000);
            if (!rate) return fail("sync-rates", commandLine.syncRates, "bit rates separated by commas, e.g. 9600,4800");
            options.syncRates.push_back(*rate);
            start = comma + 1;
        }
    }
    options.silent = commandLine.silent;
    if (!commandLine.badE6.empty()) {
        options.badE6 = ParseByte(commandLine.badE6);
        if (!options.badE6) return fail("bad-e6", commandLine.badE6, "a byte, e.g. 0xE7");
    }
    if (!commandLine.nakBlock.empty()) {
        options.nakBlock = ParseInt(commandLine.nakBlock, 0, kMaxBlockNumber);
        if (!options.nakBlock) return fail("nak-block", commandLine.nakBlock, "a block number 0 to 4095");
    }
    if (!commandLine.unplugAfterBlock.empty()) {
        options.unplugAfterBlock = ParseInt(commandLine.unplugAfterBlock, 0, kMaxBlockNumber);
        if (!options.unplugAfterBlock) {
            return fail("unplug-after-block", commandLine.unplugAfterBlock, "a block number 0 to 4095");
        }
    }
    if (!commandLine.ackError.empty()) {
        const std::size_t colon = commandLine.ackError.find(':');
        const auto command = ParseByte(commandLine.ackError.substr(0, colon));
        const auto code = colon == std::string::npos ? std::nullopt : ParseByte(commandLine.ackError.substr(colon + 1));
        const bool known = command && std::ranges::find(kAckErrorCommands, *command) != kAckErrorCommands.end();
        if (!known || !code) {
            return fail("ack-error", commandLine.ackError,
                        "CMD:CODE with CMD one of 0x10 0x11 0x3F 0x4D 0x43 0x40 and CODE a byte, e.g. 0x10:0x21");
        }
        options.ackError = std::pair{*command, *code};
    }
    if (!commandLine.slow40.empty()) {
        // from_chars, unlike strtod, ignores the locale's decimal separator.
        double seconds = -1;
        const char* last = commandLine.slow40.data() + commandLine.slow40.size();
        const auto result = std::from_chars(commandLine.slow40.data(), last, seconds);
        if (result.ec != std::errc() || result.ptr != last || !std::isfinite(seconds) || seconds < 0 ||
            seconds > kMaxSlow40Seconds) {
            return fail("slow40", commandLine.slow40, "seconds, 0 to 3600");
        }
        options.slow40Seconds = seconds;
    }
    if (!commandLine.noise.empty()) {
        const auto noise = ParseInt(commandLine.noise, 0, kMaxNoiseOption);
        if (!noise) return fail("noise", commandLine.noise, "a byte count 0 to 2048");
        options.noise = *noise;
    }
    if (!commandLine.loseReply.empty()) {
        options.loseReply = ParseByte(commandLine.loseReply);
        if (!options.loseReply) return fail("lose-reply", commandLine.loseReply, "a command byte, e.g. 0x4B");
    }
    options.lineRate = commandLine.lineRate;
    if (!commandLine.sessions.empty()) {
        const auto sessions = ParseInt(commandLine.sessions, 1, kMaxSessions);
        if (!sessions) return fail("sessions", commandLine.sessions, "a number of attempts, 1 or more");
        options.sessions = *sessions;
    }
    return true;
}

}  // namespace ktrb::sim
