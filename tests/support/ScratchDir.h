#pragma once

// Files and folders for tests: a scratch folder per test, a working folder
// for a scope, a file's date.

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace ktrb::test {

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

// A fresh temporary folder per test, removed with its content.
class ScratchDir {
public:
    ScratchDir() : path_(MakeScratchFolder("ktrb-test-")) {}
    ~ScratchDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    // Writes the bytes as they are; returns the full path.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const auto file = path_ / name;
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + file.string());
        return file.string();
    }

private:
    std::filesystem::path path_;
};

// Sets a file's modification time to a local date and time.
inline void SetLocalMTime(const std::filesystem::path& file, int year, int month, int day, int hour, int minute,
                          int second)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    const auto sys = std::chrono::system_clock::from_time_t(t);
    std::filesystem::last_write_time(file, std::chrono::file_clock::from_sys(sys));
}

// Runs a test in a folder and goes back afterwards: the firmware reader opens
// bare names relative to the working directory, as the program keeps it.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::filesystem::path& dir) : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir);
    }
    ~WorkingDirectory()
    {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
    }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::filesystem::path previous_;
};

}  // namespace ktrb::test
