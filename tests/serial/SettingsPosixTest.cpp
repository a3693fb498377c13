#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>

#include "serial/Settings.h"
#include "serial/SettingsFixture.h"

// Settings cases that need POSIX calls (a file size limit); built on POSIX systems only.

namespace ktrb {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using Settings = settingstest::Settings;
using settingstest::kFileName;

// Restores the file size limit and the SIGXFSZ disposition.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    sighandler_t oldHandler_ = nullptr;
};

// A write that fails half-way (a full disk; here a file size limit, which
// binds root too) leaves the old file as it was and no temporary file.
TEST_F(Settings, AFailedWriteKeepsTheOldContent)
{
    WriteFile("12");
    state_.ComPortNo = 7;
    {
        FileSizeLimit noRoom(0);
        WriteSettings(state_);
    }
    EXPECT_EQ(FileContent(), "12");
    EXPECT_THAT(DirectoryNames(), ElementsAre(kFileName));
    ProgramState reread;
    reread.SettingsFileName = kFileName;
    EXPECT_TRUE(ReadSettings(reread));
    EXPECT_EQ(reread.ComPortNo, 12);
}

// A device that reads zeros without end: a node of our own where this
// process may make one (root: so that a fault could never replace the
// system's), else /dev/zero (which no other user can replace).
fs::path ZeroDevice()
{
    const fs::path own = fs::absolute("zero-device");
    return ::mknod(own.c_str(), S_IFCHR | 0666, ::makedev(1, 5)) == 0 ? own : fs::path("/dev/zero");
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every kind of thing that can stand under the settings file's name. Reading
// takes only a regular file, never waits and never reads more than a few
// dozen bytes; writing replaces only a regular, writable file, through a
// symbolic link in the linked file's own folder, and destroys nothing else.
TEST_F(Settings, EveryKindOfFileIsReadAndWrittenSafely)
{
    const fs::path real = fs::path("elsewhere") / "real.ini";
    struct Case {
        const char* label;
        std::function<void()> make;
        std::optional<std::int32_t> read;       // the port read, nothing when unreadable
        std::function<void()> checkAfterWrite;  // after WriteSettings with port 7
    };
    const auto isSeven = [] { EXPECT_EQ(FileContent(), "7"); };
    const Case cases[] = {
        {"regular", [] { WriteFile("4"); }, 4, isSeven},
        {"missing", [] {}, std::nullopt, isSeven},
        {"pipe", [] { ASSERT_EQ(::mkfifo(kFileName, 0644), 0); }, std::nullopt,
         [] { EXPECT_TRUE(fs::is_fifo(kFileName)); }},
        {"link to a zero device", [] { fs::create_symlink(ZeroDevice(), kFileName); }, std::nullopt,
         [] {
             EXPECT_TRUE(fs::is_symlink(kFileName));
             EXPECT_TRUE(fs::is_character_file(kFileName));
         }},
        {"huge, a number first",
         [] {
             WriteFile("5\n");
             fs::resize_file(kFileName, std::uintmax_t{1} << 30);  // sparse: 1 GiB of zeros after the line
         },
         5, isSeven},
        {"huge, one endless line",
         [] {
             WriteFile("");
             fs::resize_file(kFileName, std::uintmax_t{1} << 30);
         },
         1, isSeven},
        {"first line just long enough", [] { WriteFile(std::string(kSettingsReadLimit - 1, ' ') + "8\r\n"); }, 8,
         isSeven},
        {"first line one byte too long", [] { WriteFile(std::string(kSettingsReadLimit, ' ') + "8\r\n"); }, 1, isSeven},
        {"folder", [] { fs::create_directory(kFileName); }, std::nullopt,
         [] { EXPECT_TRUE(fs::is_directory(kFileName)); }},
        {"read-only",
         [] {
             WriteFile("4");
             fs::permissions(kFileName, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         },
         4,
         [] {
             EXPECT_EQ(FileContent(), "4");
             EXPECT_EQ(fs::status(kFileName).permissions(),
                       fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         }},
        {"private",
         [] {
             WriteFile("4");
             fs::permissions(kFileName, fs::perms::owner_read | fs::perms::owner_write);
         },
         4,
         [] {
             EXPECT_EQ(FileContent(), "7");
             EXPECT_EQ(fs::status(kFileName).permissions(), fs::perms::owner_read | fs::perms::owner_write);
         }},
        {"link",
         [&real] {
             fs::create_directory(real.parent_path());
             std::ofstream(real, std::ios::binary) << "4";
             fs::create_symlink(real, kFileName);
         },
         4,
         [&real] {
             EXPECT_TRUE(fs::is_symlink(kFileName));
             EXPECT_EQ(ReadAll(real), "7");
             EXPECT_EQ(std::distance(fs::directory_iterator(real.parent_path()), {}), 1) << "a temporary file was left";
         }},
        {"dangling link",
         [&real] {
             fs::create_directory(real.parent_path());
             fs::create_symlink(fs::absolute(real), kFileName);
         },
         std::nullopt,
         [&real] {
             EXPECT_TRUE(fs::is_symlink(kFileName));
             EXPECT_EQ(ReadAll(real), "7");
         }},
        {"link to a pipe",
         [&real] {
             fs::create_directory(real.parent_path());
             ASSERT_EQ(::mkfifo(real.c_str(), 0644), 0);
             fs::create_symlink(real, kFileName);
         },
         std::nullopt,
         [&real] {
             EXPECT_TRUE(fs::is_symlink(kFileName));
             EXPECT_TRUE(fs::is_fifo(real));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (const auto& entry : fs::directory_iterator(scratch_.Path())) fs::remove_all(entry.path());
        c.make();
        state_.ComPortNo = 42;
        // A read that waits would never come back: give it a limit, and on
        // time-out open the pipe's other end so that it does.
        auto reading = std::async(std::launch::async, [this] { return ReadSettings(state_); });
        if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "ReadSettings waits";
            ::close(::open(kFileName, O_WRONLY | O_NONBLOCK));
        }
        EXPECT_EQ(reading.get(), c.read.has_value());
        EXPECT_EQ(state_.ComPortNo, c.read.value_or(42));

        state_.ComPortNo = 7;
        WriteSettings(state_);
        c.checkAfterWrite();
    }
}

// A settings file that is a link to a terminal: the terminal is never opened
// (opening a serial port raises its DTR and RTS, which a radio's cable may
// take as a signal), neither to read the settings nor to write them. The
// kernel reports every open of the terminal's node to inotify.
TEST_F(Settings, ALinkToATerminalIsNeverOpened)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string terminal = ::ptsname(master);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, terminal.c_str(), IN_OPEN), 0);
    fs::create_symlink(terminal, kFileName);

    state_.ComPortNo = 9;
    EXPECT_FALSE(ReadSettings(state_));
    EXPECT_EQ(state_.ComPortNo, 9);
    WriteSettings(state_);

    inotify_event events[4];
    EXPECT_EQ(::read(watch, events, sizeof events), -1) << "the terminal was opened";
    EXPECT_TRUE(fs::is_symlink(kFileName));
    ::close(watch);
    ::close(master);
}

}  // namespace
}  // namespace ktrb
