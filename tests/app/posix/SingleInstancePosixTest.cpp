// The single-instance marker on POSIX: the lock in-process, where its file
// lives and how it is made.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/SingleInstance.h"
#include "support/Environment.h"
#include "support/FakeSysfs.h"
#include "support/ScratchDir.h"

namespace ktrb {
namespace {

namespace fs = std::filesystem;
using ktrb::test::ScopedEnv;
using test::ScratchDir;

// Members are built in declaration order, so both scratch directories exist before XDG_RUNTIME_DIR
// and TMPDIR are pointed at them, and every lock file lands in scratch space.
class SingleInstanceTest : public ::testing::Test {
protected:
    ScratchDir runtime_;
    ScratchDir temp_;
    ScopedEnv runtimeEnv_{"XDG_RUNTIME_DIR", runtime_.Path().string()};
    ScopedEnv tempEnv_{"TMPDIR", temp_.Path().string()};
};

TEST_F(SingleInstanceTest, SecondGuardFindsTheFirstUntilItEnds)
{
    {
        SingleInstance first;
        EXPECT_TRUE(first.Held());
        EXPECT_FALSE(first.AnotherInstanceRuns());
        // Even within one process a second guard does not get the lock, and it reports the first
        // guard as another instance.
        SingleInstance second;
        EXPECT_FALSE(second.Held());
        EXPECT_TRUE(second.AnotherInstanceRuns());
    }
    // Once both earlier guards have left their scope, a new guard takes the lock again.
    SingleInstance again;  // the first has ended
    EXPECT_TRUE(again.Held());
    EXPECT_FALSE(again.AnotherInstanceRuns());
}

TEST_F(SingleInstanceTest, LockFileInTheRuntimeDirectoryIsTheUsersOwn)
{
    SingleInstance guard;
    const fs::path lock = runtime_.Path() / "KTRB-583.lock";
    struct stat info {};
    ASSERT_EQ(::lstat(lock.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    // Only the owner may read or write the lock file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_uid, ::getuid());
    // When the runtime directory can be used, nothing is written to the temporary directory.
    EXPECT_TRUE(fs::is_empty(temp_.Path()));
}

TEST_F(SingleInstanceTest, WithoutARuntimeDirectoryTheTemporaryDirectoryServes)
{
    // An empty value and a relative path both count as no runtime directory; the fallback file
    // name then carries the user id, for example KTRB-583-1000.lock for uid 1000.
    for (const char* runtime : {"", "relative/dir"}) {
        ScopedEnv unset("XDG_RUNTIME_DIR", runtime);
        SingleInstance first;
        SingleInstance second;
        EXPECT_TRUE(first.Held()) << runtime;
        EXPECT_TRUE(second.AnotherInstanceRuns()) << runtime;
        const fs::path lock = temp_.Path() / ("KTRB-583-" + std::to_string(::getuid()) + ".lock");
        struct stat info {};
        ASSERT_EQ(::lstat(lock.c_str(), &info), 0) << runtime;
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
}

// A link planted where the lock file goes is not followed: its target is
// neither created nor locked, and the temporary directory's file serves.
TEST_F(SingleInstanceTest, LinkAtTheLockFileIsNotFollowed)
{
    ScratchDir elsewhere;
    const fs::path target = elsewhere.Path() / "victim";
    // The link's target does not exist yet, so following the link would have created it.
    fs::create_symlink(target, runtime_.Path() / "KTRB-583.lock");

    SingleInstance first;
    SingleInstance second;
    EXPECT_TRUE(first.Held());
    EXPECT_TRUE(second.AnotherInstanceRuns());
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(fs::exists(temp_.Path() / ("KTRB-583-" + std::to_string(::getuid()) + ".lock")));
}

}  // namespace
}  // namespace ktrb
