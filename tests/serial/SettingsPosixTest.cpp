#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include "serial/Settings.h"
#include "serial/SettingsFixture.h"

// Settings cases that need POSIX calls (a file size limit); built on POSIX systems only.

namespace ktrb {
namespace {

using ::testing::ElementsAre;
using Settings = settingstest::Settings;
using settingstest::kFileName;

// Restores the file size limit and the SIGXFSZ disposition.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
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
TEST_F(Settings, AFailedWriteKeepsTheOldContent) {
    writeFile("12");
    state.ComPortNo = 7;
    {
        FileSizeLimit noRoom(0);
        WriteSettings(state);
    }
    EXPECT_EQ(fileContent(), "12");
    EXPECT_THAT(directoryNames(), ElementsAre(kFileName));
    ProgramState reread;
    reread.SettingsFileName = kFileName;
    EXPECT_TRUE(ReadSettings(reread));
    EXPECT_EQ(reread.ComPortNo, 12);
}

}  // namespace
}  // namespace ktrb
