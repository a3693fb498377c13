#include "serial/Settings.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "serial/AtomicFile.h"
#include "serial/ComPorts.h"
#include "serial/StrToInt.h"

namespace ktrb {

namespace {

constexpr std::string_view kSettingsExtension = ".ini";       // after the product name
constexpr std::string_view kPortLabelPrefix = "COM Port:COM";  // the port label before the number
constexpr std::int32_t kUnparsablePortNo = 1;                  // taken when the file holds no number
constexpr std::size_t kReadChunk = 256;                        // bytes read at a time

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

bool isLineEnd(char c) {
    return c == '\n' || c == '\r';
}

// The text up to the first line end (or all of it). False when the file
// does not open or a read fails.
bool readFirstLine(const std::string& path, std::string& line) {
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        return false;
    }
    line.clear();
    char chunk[kReadChunk];
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
        for (std::size_t i = 0; i < got; ++i) {
            if (isLineEnd(chunk[i])) {
                return true;
            }
            line += chunk[i];
        }
        if (got < sizeof chunk) {
            // A read error (a directory, an I/O error) counts as a file that cannot be read.
            return std::ferror(file.get()) == 0;
        }
    }
}

// The first run: ComPortNo becomes the first candidate that opens, or 0.
void probeStartupPort(ProgramState& state, const PortProbe& probe, const std::vector<std::int32_t>& candidates) {
    // A settings file that is there but cannot be read (no permission, a
    // folder or a pipe of that name) is left as it is: the probed port is used
    // for this run only, and the user's file is not replaced.
    std::error_code ignored;
    const bool present = std::filesystem::exists(state.SettingsFileName, ignored);
    state.ComPortNo = 0;
    for (const std::int32_t n : candidates) {
        if (probe(n)) {
            state.ComPortNo = n;
            if (!present) WriteSettings(state);
            return;
        }
    }
}

}  // namespace

std::string SettingsFileNameFor(std::string_view productName) {
    std::string name(productName);
    name += kSettingsExtension;
    return name;
}

bool ReadSettings(ProgramState& state) {
    std::string line;
    if (!readFirstLine(state.SettingsFileName, line)) {
        return false;
    }
    state.ComPortNo = StrToInt(line).value_or(kUnparsablePortNo);
    return true;
}

void WriteSettings(const ProgramState& state) {
    ReplaceFileContent(state.SettingsFileName, std::to_string(state.ComPortNo));
}

std::string PortLabelText(std::int32_t portNo) {
    return std::string(kPortLabelPrefix) + std::to_string(portNo);
}

std::string SelectStartupPort(ProgramState& state, const PortProbe& probe) {
    if (!ReadSettings(state)) {
        probeStartupPort(state, probe, StartupProbePorts());  // discovery only when the file does not decide
    }
    return PortLabelText(state.ComPortNo);
}

std::string SelectStartupPort(ProgramState& state, const PortProbe& probe,
                              const std::vector<std::int32_t>& candidates) {
    if (!ReadSettings(state)) {
        probeStartupPort(state, probe, candidates);
    }
    return PortLabelText(state.ComPortNo);
}

}  // namespace ktrb
