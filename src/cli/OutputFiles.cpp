#include "cli/OutputFiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <utility>

namespace ktrb::cli {

namespace {

namespace fs = std::filesystem;

// The trace file of one port among several: the port's name, made fit for
// a file name, before the extension ("trace.txt" gives "trace-COM33.txt").
std::string TraceFileFor(const std::string& path, const std::string& label)
{
    std::string name;
    for (const char c : label) {
        const bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.';
        if (plain || !name.empty()) name += plain ? c : '_';
    }
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    const bool extension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return extension ? path.substr(0, dot) + "-" + name + path.substr(dot) : path + "-" + name;
}

// Whether two names lead to one file: the same file where it exists (links
// and hard links too), else the same place.
bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code error;
    if (fs::equivalent(a, b, error)) return true;
    const fs::path placeA = fs::weakly_canonical(a, error);
    if (error) return false;
    const fs::path placeB = fs::weakly_canonical(b, error);
    return !error && placeA == placeB;
}

// Whether two outputs would write one file; a device or a pipe may take several.
bool SameOutput(const std::string& a, const std::string& b)
{
    std::error_code error;
    const fs::file_status status = fs::status(a, error);
    const bool shareable = fs::exists(status) && !fs::is_regular_file(status);
    return !shareable && SameFile(a, b);
}

bool IsAmong(const std::string& name, const std::vector<std::string>& names)
{
    return std::any_of(names.begin(), names.end(), [&name](const std::string& other) { return SameFile(name, other); });
}

}  // namespace

std::string PlanOutputs(const std::string& firmware, const OutputFiles& outputs, const std::vector<std::string>& labels,
                        std::vector<std::string>& traces)
{
    if (outputs.json && outputs.json->empty()) return "--json: the file name is empty";
    if (outputs.trace && outputs.trace->empty()) return "--trace: the file name is empty";
    traces.clear();
    if (outputs.trace) {
        for (const std::string& label : labels) {
            std::string name = labels.size() == 1 ? *outputs.trace : TraceFileFor(*outputs.trace, label);
            // Ports whose names make the same file name get one each.
            for (int n = 2; IsAmong(name, traces); ++n)
                name = TraceFileFor(*outputs.trace, label + "-" + std::to_string(n));
            traces.push_back(name);
        }
    }
    std::vector<std::pair<std::string, std::string>> files;  // option, file
    if (outputs.json && *outputs.json != "-") files.emplace_back("--json", *outputs.json);
    for (const std::string& trace : traces) files.emplace_back("--trace", trace);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto& [option, file] = files[i];
        if (SameFile(file, firmware)) return option + ": " + file + " is the firmware file";
        for (std::size_t j = 0; j < i; ++j) {
            if (SameOutput(file, files[j].second))
                return option + ": " + file + " is also the file of " + files[j].first;
        }
    }
    return {};
}

}  // namespace ktrb::cli
