// The single-instance marker on Windows: the named mutex, held by the first
// guard and found by the next until the first ends.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "app/SingleInstance.h"

namespace ktrb {
namespace {

TEST(SingleInstanceWin32Test, SecondGuardFindsTheFirstUntilItEnds)
{
    // A name of this test run's own: the program's marker may be taken on the machine.
    const std::string name = "KTRB-583-test-" + std::to_string(::GetCurrentProcessId());
    {
        SingleInstance first(name);
        EXPECT_TRUE(first.Held());
        EXPECT_FALSE(first.AnotherInstanceRuns());
        SingleInstance second(name);
        EXPECT_FALSE(second.Held());
        EXPECT_TRUE(second.AnotherInstanceRuns());
    }
    SingleInstance again(name);  // the first has ended
    EXPECT_TRUE(again.Held());
    EXPECT_FALSE(again.AnotherInstanceRuns());
}

}  // namespace
}  // namespace ktrb
