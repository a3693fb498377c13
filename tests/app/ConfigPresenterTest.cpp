// The port configuration dialog's behaviour against a fake dialog: the list
// and its preselection, a list that changes while the dialog is open, Ok
// (also on an empty list), Cancel and the keys.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ConfigPresenter.h"
#include "app/FakeViews.h"
#include "serial/PortChoice.h"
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
    // Each time the presenter lists ports, it gets these same entries.
    Dialog(Entries list, std::int32_t comPortNo)
        : state(StateWith(comPortNo)),
          boxes(log),
          presenter(
              state, [list](Entries& entries) { entries = list; }, boxes)
    {
        // Set before FormCreate as the caller's earlier choice, so a kept 7 can be told from a
        // value Ok stored.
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
    // Members are built in declaration order: log before boxes, which takes it, and state and
    // boxes before presenter, which takes both.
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
        // Changes the selection after creation, as a user would, before pressing Ok.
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
    // The dialog still closes as if confirmed, yet the caller's 7 is left untouched.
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
    // Selects COM12, so a Cancel that took the selection would show 12 instead of 7.
    d.view.selected = 1;
    d.presenter.btnCancelClick();
    EXPECT_EQ(d.view.closedWith, false);
    EXPECT_FALSE(d.presenter.Accepted());
    EXPECT_EQ(d.presenter.SelectedPortNo, 7);
}

// A port granted while the dialog is open (the web page's "Add port...")
// joins the list: the new port is selected when it is named, else the port
// that was selected stays selected, else the list preselects as at creation.
TEST(ConfigPresenterTest, PortsChangedListsAgainAndKeepsTheSelection)
{
    const std::string sim = "COM99   (Simulated radio)";
    const std::string cable = "COM1   (VMQ-42)   [USB 0403:6001]";
    const std::string other = "COM2   [USB 1A86:7523]";
    struct Case {
        const char* what;
        Entries before;
        int selectedBefore;
        Entries after;
        std::int32_t select;
        int selected;
    };
    // In the second case, select 0 names no port, so COM99, selected at index 0, is found again at
    // index 1 once the cable entry lands above it. In the last case, ComPortNo 2 preselects the
    // COM2 entry at index 1.
    const Case cases[] = {
        {"the granted port", {sim}, 0, {cable, sim}, 1, 0},
        {"no port named: the selected one stays", {sim}, 0, {cable, sim}, 0, 1},
        {"a named port that is not listed: the selected one stays", {cable, sim}, 1, {cable, other, sim}, 5, 2},
        {"the selected port has gone: as at creation (ComPortNo 2)", {cable, other}, 0, {other, sim}, 0, 0},
        {"nothing selected, nothing named: as at creation", {}, -1, {cable, other}, 0, 1},
    };
    for (const Case& c : cases) {
        // Shared, so the lambda sees the list replaced after creation; a captured copy would keep
        // the old entries.
        auto list = std::make_shared<Entries>(c.before);
        CallLog log;
        ProgramState state;
        // ComPortNo 2 steers the cases that preselect as at creation to the COM2 entry.
        state.ComPortNo = 2;
        FakeMessageBoxes boxes(log);
        FakeConfigView view;
        ConfigPresenter presenter(
            state, [list](Entries& entries) { entries = *list; }, boxes);
        presenter.FormCreate(view);
        view.selected = c.selectedBefore;
        *list = c.after;
        presenter.PortsChanged(c.select);
        EXPECT_EQ(view.entries, c.after) << c.what;
        EXPECT_EQ(view.selected, c.selected) << c.what;
        presenter.btnOkClick();  // Ok takes the entry the list now shows
        // The expected number is read from the entry now selected, so Ok must store that entry's
        // own port.
        EXPECT_EQ(presenter.SelectedPortNo, PortNumberOfEntry(c.after[static_cast<std::size_t>(c.selected)], 0))
            << c.what;
    }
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
    // Columns: key, Alt held, focused control and list enabled, then whether the key was used,
    // whether the list got the focus, and how the dialog closed (nothing: still open).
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
        // ComPortNo 12 preselects COM12, so a confirming Enter shows as 12 against the untouched
        // 7.
        Dialog d({"COM3", "COM12"}, 12);
        // Set before the key, so the case with Alt+P on a disabled list can check that the list
        // gets no focus.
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
