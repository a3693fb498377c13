// The port configuration dialog's behaviour against a fake dialog: the list
// and its preselection, Ok (also on an empty list), Cancel and the keys.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/ConfigPresenter.h"
#include "app/FakeViews.h"
#include "support/PortCases.h"

namespace ktrb {
namespace {

using apptest::CallLog;
using apptest::FakeConfigView;
using apptest::FakeMessageBoxes;
using Entries = std::vector<std::string>;

// One run of the dialog over these entries with ComPortNo, the caller's
// SelectedPortNo being 7 (OK replaces it, Cancel keeps it).
struct Dialog {
    Dialog(Entries list, std::int32_t comPortNo)
        : state(StateWith(comPortNo)),
          boxes(log),
          presenter(
              state, [list](Entries& entries) { entries = list; }, boxes)
    {
        presenter.SelectedPortNo = 7;
        presenter.FormCreate(view);
    }
    static ProgramState StateWith(std::int32_t comPortNo)
    {
        ProgramState s;
        s.ComPortNo = comPortNo;
        return s;
    }

    CallLog log;
    ProgramState state;
    FakeMessageBoxes boxes;
    FakeConfigView view;
    ConfigPresenter presenter;
};

TEST(ConfigPresenterTest, PreselectsTheFirstEntryContainingThePortElseTheFirst)
{
    for (const test::PreselectCase& c : test::kPreselectCases) {
        Dialog d(c.entries, c.comPortNo);
        EXPECT_EQ(d.view.entries, c.entries) << c.comPortNo;
        EXPECT_EQ(d.view.selected, c.selected) << "ComPortNo " << c.comPortNo;
        EXPECT_FALSE(d.view.closedWith);
    }
}

TEST(ConfigPresenterTest, OkTakesThePortOfTheChosenEntry)
{
    for (const test::ChosenEntryCase& c : test::kChosenEntryCases) {
        Dialog d(c.entries, 3);
        d.view.selected = c.choose;
        d.presenter.btnOkClick();
        EXPECT_EQ(d.view.closedWith, true) << c.name;
        EXPECT_TRUE(d.presenter.Accepted()) << c.name;
        EXPECT_EQ(d.presenter.SelectedPortNo, c.expected) << c.name;
        EXPECT_TRUE(d.boxes.asked.empty()) << c.name;
    }
}

TEST(ConfigPresenterTest, OkOnAnEmptyListShowsTheErrorAndKeepsThePort)
{
    Dialog d({}, 4);
    d.presenter.btnOkClick();
    ASSERT_EQ(d.boxes.asked.size(), 1u);
    EXPECT_EQ(d.boxes.asked[0].message, "COM port Setting Error");
    EXPECT_EQ(d.boxes.asked[0].kind, kKindError);
    EXPECT_EQ(d.boxes.asked[0].buttons, kButtonsOk);
    EXPECT_EQ(d.boxes.asked[0].x, -1);  // centred on the screen
    EXPECT_EQ(d.boxes.asked[0].y, -1);
    EXPECT_EQ(d.view.closedWith, true);
    EXPECT_EQ(d.presenter.SelectedPortNo, 7);
}

TEST(ConfigPresenterTest, CancelKeepsThePort)
{
    Dialog d({"COM3", "COM12"}, 3);
    d.view.selected = 1;
    d.presenter.btnCancelClick();
    EXPECT_EQ(d.view.closedWith, false);
    EXPECT_FALSE(d.presenter.Accepted());
    EXPECT_EQ(d.presenter.SelectedPortNo, 7);
}

TEST(ConfigPresenterTest, KeysOfTheDialog)
{
    struct Case {
        const char* what;
        ConfigKey key;
        bool alt;
        ConfigControl focused;
        bool listEnabled;
        bool used;
        bool listFocused;
        std::optional<bool> closedWith;
    };
    const Case cases[] = {
        {"Alt+P", ConfigKey::P, true, ConfigControl::OkButton, true, true, true, std::nullopt},
        {"Alt+P, the list disabled", ConfigKey::P, true, ConfigControl::OkButton, false, false, false, std::nullopt},
        {"P alone", ConfigKey::P, false, ConfigControl::OkButton, true, false, false, std::nullopt},
        {"Alt+Esc", ConfigKey::Escape, true, ConfigControl::OkButton, true, false, false, std::nullopt},
        {"Alt+Enter", ConfigKey::Enter, true, ConfigControl::OkButton, true, false, false, std::nullopt},
        {"Alt+another key", ConfigKey::Other, true, ConfigControl::OkButton, true, false, false, std::nullopt},
        {"Esc on Ok", ConfigKey::Escape, false, ConfigControl::OkButton, true, true, false, false},
        {"Esc on the list", ConfigKey::Escape, false, ConfigControl::PortList, true, true, false, false},
        {"Enter on Ok", ConfigKey::Enter, false, ConfigControl::OkButton, true, true, false, true},
        {"Enter on Cancel", ConfigKey::Enter, false, ConfigControl::CancelButton, true, true, false, false},
        {"Enter on the list", ConfigKey::Enter, false, ConfigControl::PortList, true, false, false, std::nullopt},
        {"another key", ConfigKey::Other, false, ConfigControl::OkButton, true, false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        Dialog d({"COM3", "COM12"}, 12);
        d.view.listEnabled = c.listEnabled;
        EXPECT_EQ(d.presenter.FormKeyDown(c.key, c.alt, c.focused), c.used) << c.what;
        EXPECT_EQ(d.view.listFocused, c.listFocused) << c.what;
        EXPECT_EQ(d.view.closedWith, c.closedWith) << c.what;
        // Enter on Ok confirms the preselected port.
        EXPECT_EQ(d.presenter.SelectedPortNo, c.closedWith == std::optional<bool>(true) ? 12 : 7) << c.what;
    }
}

}  // namespace
}  // namespace ktrb
