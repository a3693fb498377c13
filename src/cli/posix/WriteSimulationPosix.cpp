/*
 * Runs a simulated radio inside the process for --simulate. Start parses FAULTS into SimOptions,
 * makes a fresh temporary directory, and starts a SimulatedRadio on a device path inside it, which
 * the writer opens through PortPath. Finish asks the radio to stop and waits up to five seconds.
 * The destructor does the same and then removes the directory, so Flash and Summary are read
 * between Finish and destruction. Unless sessions=N says otherwise, the radio serves one session
 * per attempt, that is retries + 1.
 */
#include <stdlib.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "cli/WriteSimulation.h"
#include "serial/StrToInt.h"
#include "sim/SimulatedRadio.h"

namespace ktrb::cli {

namespace {

// Bounds every wait for the radio to stop, both in Finish and in the destructor.
constexpr auto kFinishTimeout = std::chrono::seconds(5);  // for the radio to answer its last byte

// Empty parts in the middle are kept ("a,,b" gives three parts), but a trailing separator adds
// none, and an empty text gives no parts at all.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator)) parts.push_back(part);
    return parts;
}

// Both bounds are inclusive, and value is left untouched on failure.
bool number(const std::string& text, std::int32_t low, std::int32_t high, std::int32_t& value)
{
    const std::optional<std::int32_t> parsed = StrToInt(text);
    if (!parsed || *parsed < low || *parsed > high) return false;
    value = *parsed;
    return true;
}

// Fills options from the FAULTS text; false with the reason in error.
bool parseFaults(const std::string& faults, int retries, sim::SimOptions& options, std::string& error)
{
    // Set first so that a later sessions=N overrides it; later items override earlier ones in
    // general.
    options.sessions = retries + 1;
    for (const std::string& item : split(faults, ',')) {
        // Empty items are skipped, so "silent,,line-rate," is accepted.
        if (item.empty()) continue;
        const std::size_t equals = item.find('=');
        const std::string name = item.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : item.substr(equals + 1);
        // hasValue tells "silent" apart from "silent="; the latter matches no branch and is
        // reported as an unknown fault.
        const bool hasValue = equals != std::string::npos;
        std::int32_t n = 0;
        bool ok = true;
        if (name == "silent" && !hasValue) {
            options.silent = true;
        } else if (name == "line-rate" && !hasValue) {
            options.lineRate = true;
        } else if (name == "sync-rates") {
            options.syncRates.clear();
            for (const std::string& rate : split(value, ':')) {
                ok = ok && number(rate, 1, 4000000, n);
                options.syncRates.push_back(n);
            }
            ok = ok && !options.syncRates.empty();
        } else if (name == "bad-e6") {
            ok = number(value, 0, 255, n);
            options.badE6 = static_cast<std::uint8_t>(n);
        } else if (name == "nak-block") {
            ok = number(value, 0, 4095, n);
            options.nakBlock = n;
        } else if (name == "unplug-after-block") {
            ok = number(value, 0, 4095, n);
            options.unplugAfterBlock = n;
        } else if (name == "ack-error") {
            const std::vector<std::string> pair = split(value, ':');
            std::int32_t code = 0;
            // Exactly two parts are needed, each from 0 to 255, as in "ack-error=64:3".
            ok = pair.size() == 2 && number(pair[0], 0, 255, n) && number(pair[1], 0, 255, code);
            options.ackError = std::pair<std::uint8_t, std::uint8_t>{static_cast<std::uint8_t>(n),
                                                                    static_cast<std::uint8_t>(code)};
        } else if (name == "slow40") {
            char* end = nullptr;
            const double seconds = std::strtod(value.c_str(), &end);
            // The whole value must parse as a number of seconds from 0 to 600: "1.5" is accepted,
            // while "1.5s" stops at 's' and is refused.
            ok = !value.empty() && end != nullptr && *end == '\0' && seconds >= 0 && seconds <= 600;
            options.slow40Seconds = seconds;
        } else if (name == "noise") {
            ok = number(value, 0, 2048, n);
            options.noise = n;
        } else if (name == "lose-reply") {
            ok = number(value, 0, 255, n);
            options.loseReply = static_cast<std::uint8_t>(n);
        } else if (name == "sessions") {
            ok = number(value, 1, 1000, n);
            options.sessions = n;
        } else {
            error = "--simulate: unknown fault \"" + item +
                    "\" (known: silent, sync-rates=R[:R], bad-e6=BYTE, nak-block=N, unplug-after-block=N, "
                    "ack-error=CMD:CODE, slow40=SECONDS, noise=N, lose-reply=CMD, line-rate, sessions=N)";
            return false;
        }
        if (!ok) {
            error = "--simulate: bad value in \"" + item + "\"";
            return false;
        }
    }
    return true;
}

// path_ is fixed inside dir_, and radio_.Start is given that path.
class PtySimulation : public WriteSimulation {
public:
    PtySimulation(sim::SimOptions options, std::string dir)
        : dir_(std::move(dir)), path_(dir_ + "/ttyUSB0"), radio_(std::move(options))
    {
    }
    // The radio is stopped and the directory removed even if the wait times out; errors from the
    // removal are ignored.
    ~PtySimulation() override
    {
        radio_.RequestStop();
        radio_.WaitDone(kFinishTimeout);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // Must succeed before PortPath is handed to a writer.
    bool Start(std::string& error) { return radio_.Start(path_, error); }
    const std::string& PortPath() const override { return path_; }
    void Finish() override
    {
        radio_.RequestStop();
        radio_.WaitDone(kFinishTimeout);
    }
    std::vector<std::uint8_t> Flash() const override { return radio_.Flash(); }
    std::string Summary() const override
    {
        const sim::SimReport report = radio_.Report();
        std::string text = "simulated radio: " + std::to_string(report.blocks) + " blocks programmed, " +
                           std::to_string(report.sessionsServed) + " attempt(s) served";
        for (const std::string& fault : report.faultsHit) text += ", fault " + fault;
        return text;
    }

private:
    std::string dir_;
    std::string path_;
    sim::SimulatedRadio radio_;
};

}  // namespace

// The faults are parsed before the directory is made, so a bad FAULTS leaves nothing on disk.
std::unique_ptr<WriteSimulation> WriteSimulation::Start(const std::string& faults, int retries, std::string& error)
{
    sim::SimOptions options{};
    if (!parseFaults(faults, retries, options, error)) return nullptr;
    // mkdtemp replaces the trailing XXXXXX in place, through dir's own buffer.
    std::string dir = (std::filesystem::temp_directory_path() / "ktrb583-sim-XXXXXX").string();
    if (::mkdtemp(dir.data()) == nullptr) {
        error = "--simulate: cannot make a temporary directory: " + std::generic_category().message(errno);
        return nullptr;
    }
    auto simulation = std::make_unique<PtySimulation>(std::move(options), dir);
    // On failure the unique_ptr's destructor stops the radio and removes the directory.
    if (!simulation->Start(error)) {
        error = "--simulate: cannot start the simulated radio: " + error;
        return nullptr;
    }
    return simulation;
}

}  // namespace ktrb::cli
