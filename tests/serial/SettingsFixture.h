#pragma once

// The settings tests' fixture, shared by the portable cases and the POSIX-only ones.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "serial/ComPortRules.h"
#include "serial/Settings.h"
#include "support/FakeSysfs.h"
#include "support/ScratchDir.h"

namespace ktrb::settingstest {

inline constexpr const char* kFileName = "KTRB583.ini";

// Runs each case in a fresh current directory, with the bare file name the
// program uses.
class Settings : public ::testing::Test {
protected:
    Settings() : previousDir_(std::filesystem::current_path())
    {
        std::filesystem::current_path(scratch_.Path());
        state_.SettingsFileName = kFileName;
    }
    ~Settings() override { std::filesystem::current_path(previousDir_); }

    static void WriteFile(const std::string& content) { std::ofstream(kFileName, std::ios::binary) << content; }
    static std::string FileContent()
    {
        std::ifstream in(kFileName, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Everything in the directory, to see that no temporary file is left.
    std::vector<std::string> DirectoryNames() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(scratch_.Path())) {
            names.push_back(e.path().filename().string());
        }
        return names;
    }

    // A probe that answers true for the listed ports and records each call.
    PortProbe ProbeOpening(std::vector<std::int32_t> opening)
    {
        return [this, opening](std::int32_t n) {
            probed_.push_back(n);
            return std::find(opening.begin(), opening.end(), n) != opening.end();
        };
    }

    // The probe over COM1 to COM10, as on Windows; the settings file decides the rest.
    std::string SelectWithProbe(std::vector<std::int32_t> opening)
    {
        return SelectStartupPort(state_, ProbeOpening(std::move(opening)), ClassicProbeOrder());
    }

    test::ScratchDir scratch_;
    ProgramState state_;
    std::vector<std::int32_t> probed_;

private:
    std::filesystem::path previousDir_;
};

}  // namespace ktrb::settingstest
