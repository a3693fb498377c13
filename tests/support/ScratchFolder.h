#pragma once

#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

namespace ktrb::testsupport {

// Makes a fresh folder under the system's temporary directory. The name is
// random and tried again while it exists: tests run side by side.
inline std::filesystem::path MakeScratchFolder(const std::string& prefix)
{
    const auto base = std::filesystem::temp_directory_path();
    std::mt19937_64 random(std::random_device{}());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[17];
        std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
        auto candidate = base / (prefix + suffix);
        if (std::filesystem::create_directory(candidate)) return candidate;
    }
    throw std::runtime_error("cannot make a scratch directory in " + base.string());
}

}  // namespace ktrb::testsupport
