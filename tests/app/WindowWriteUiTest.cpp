// The write's face on the main window's views: a new progress window for
// each attempt at the main window's left + 150, top + 150, with the caption.
#include <gtest/gtest.h>

#include "app/FakeViews.h"
#include "app/WindowWriteUi.h"

namespace ktrb {
namespace {

TEST(WindowWriteUiTest, EachAttemptHasItsOwnProgressWindowOverTheMainWindow)
{
    apptest::CallLog log;
    apptest::FakeMainView view(log);
    apptest::FakeMessageBoxes boxes(log);
    view.origin = {37, 410};
    WindowWriteUi ui(view, boxes);

    ui.ShowProgressWindow("KTRB583");
    ASSERT_EQ(view.progressWindows.size(), 1u);
    const apptest::ProgressRecord& first = *view.progressWindows[0];
    EXPECT_EQ(first.caption, "KTRB583");
    ASSERT_TRUE(first.at);
    EXPECT_EQ(first.at->x, 187);
    EXPECT_EQ(first.at->y, 560);
    EXPECT_TRUE(first.shown);

    ui.HideProgressWindow();
    EXPECT_FALSE(first.shown);
    EXPECT_FALSE(first.destroyed);

    // The next attempt: the main window has moved meanwhile.
    view.origin = {0, 0};
    ui.ShowProgressWindow("KTRB583");
    EXPECT_TRUE(first.destroyed);
    ASSERT_EQ(view.progressWindows.size(), 2u);
    EXPECT_EQ(view.progressWindows[1]->at->x, 150);
    EXPECT_EQ(view.progressWindows[1]->at->y, 150);

    ui.DestroyProgressWindow();
    EXPECT_EQ(view.LiveProgressWindow(), nullptr);
    ui.HideProgressWindow();  // nothing left to hide
}

}  // namespace
}  // namespace ktrb
