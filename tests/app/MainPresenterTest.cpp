// The main window's behaviour against fake views: creation and its order,
// the start-up port, the file list and its one-row rule, Browse, hints, the
// lamp, TimerCom, Configure, Close and what a failing WRITE leaves behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/ClassicPorts.h"
#include "app/FakeViews.h"
#include "app/MainPresenter.h"
#include "app/U_About.h"
#include "radio/WriteFirmware.h"
#include "support/PortCases.h"
#include "support/ScratchDir.h"
#include "support/SmallFirmware.h"

namespace ktrb {
namespace {

using apptest::CallLog;
using test::ScratchDir;
using test::SetLocalMTime;
using test::WorkingDirectory;
namespace fs = std::filesystem;

using test::kSmallFirmwareSumLine;
using test::SmallFirmware;

// Reads the whole file as bytes, or gives nullopt when it cannot be opened, so a test can tell a
// settings file that is missing from one that is empty; binary mode keeps the text exact, so "4"
// compares as written.
std::optional<std::string> FileText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

using Window = apptest::FakeWindow;

// Each test runs in a fresh scratch folder that is made the working directory, so the presenter's
// relative settings file "KTRB583.ini" and its file listing both land there; the fixture owns at
// most one window at a time.
class MainPresenterTest : public ::testing::Test {
protected:
    // The working directory is switched only after dir_ exists; it is held in an optional member
    // for the whole test.
    void SetUp() override { cwd_.emplace(dir_.Path()); }

    // Builds the options from the fixture's fields, which a test may change before Open: probePort
    // answers true only for ports in openPorts_, and listPorts hands over ports_. The lambdas
    // capture this, so the options belong with this fixture.
    MainPresenterOptions Options()
    {
        MainPresenterOptions options;
        options.versionSource = &product_;
        options.dateFormat = DefaultDateTextFormat();  // "2026/03/01 10:00:00"
        // Each probe is recorded in probed_ and, while a window exists, in its call log, so
        // CreationRunsItsStepsInOrder sees the probes among the view calls.
        options.probePort = [this](std::int32_t port) {
            probed_.push_back(port);
            if (window_) window_->log.push_back("probe " + std::to_string(port));
            return openPorts_.count(port) > 0;
        };
        options.listPorts = [this](std::vector<std::string>& list) { list = ports_; };
        return options;
    }

    // A new window; `before` acts on it before it is created (answers, folders).
    Window& Open(std::vector<std::string> arguments = {}, std::function<void(Window&)> before = {},
                 std::optional<MainPresenterOptions> options = std::nullopt)
    {
        // The old window is destroyed before the next is built, so window_ is null while the new
        // Window is constructed and a probe made then would go into no log.
        window_.reset();
        window_ = std::make_unique<Window>(std::move(arguments), options ? std::move(*options) : Options());
        // The hook runs between construction and creation, so queued answers or a chosen folder
        // are in place when creation asks for them.
        if (before) before(*window_);
        window_->Create();
        return *window_;
    }

    // A firmware file dated 2026-03-<day> at the given time.
    void AddFile(const std::string& name, const std::string& content, int day = 1, int hour = 10)
    {
        // The fixed modification time makes the list order and the date column the same on every
        // run; day and hour decide the order, and hour 0 gives a midnight time.
        dir_.Write(name, content);
        SetLocalMTime(dir_.Path() / name, 2026, 3, day, hour, 0, 0);
    }

    // The fake view's rows already lack the grid's title row, so index 0 here is the first file.
    std::vector<std::string> Listed() const
    {
        std::vector<std::string> names;
        for (const FileRow& row : window_->view.rows) names.push_back(row.name);
        return names;
    }

    ScratchDir dir_;
    ScratchDir portsDir_;
    apptest::ClassicPorts classicPorts_{portsDir_.Path()};
    std::optional<WorkingDirectory> cwd_;
    // The version table names the product "KTRB583" at "0.01"; the first test shows creation
    // deriving the version text, the caption's product and the settings file name from it.
    const EmbeddedVersionSource product_{ProductVersionTable("KTRB583", "0.01")};
    std::set<std::int32_t> openPorts_;
    std::vector<std::int32_t> probed_;
    std::vector<std::string> ports_;
    std::unique_ptr<Window> window_;
};

TEST_F(MainPresenterTest, CreationRunsItsStepsInOrder)
{
    AddFile("QP318_V0001.SFL", SmallFirmware({"Sample"}));
    // Ports 4 and 6 open: probing goes 1, 2, 3, 4 and stops at the first that opens, so 6 is never
    // asked.
    openPorts_ = {4, 6};
    Window& w = Open();

    const std::string dir = fs::current_path().string();
    // Write goes off before the folder is listed and on once a file is found; TimerCom starts at
    // 1000 and gets 500 only after the port is known, before the green lamp.
    const CallLog expected = {
        "SetTimerComInterval 1000",  // TimerCom runs from the window's creation
        "SetVersionText KTRB583 Ver.0.01",
        "SetCaption KTRB583 for QV-614 Series",
        "SetFileListTitles SFL File|Date|",
        "SetWriteEnabled 0",
        "SetStatusDirectory " + dir,
        "SetWriteEnabled 1",
        "ShowFileList QP318_V0001.SFL",
        std::string("SetMemoLines Sample|") + kSmallFirmwareSumLine,
        "probe 1",
        "probe 2",
        "probe 3",
        "probe 4",
        "SetPortText COM Port:COM4",
        "SetTimerComInterval 500",
        "ShowLamps 010",
    };
    EXPECT_EQ(w.log, expected);
    EXPECT_TRUE(w.host.TimerComEnabled());
    EXPECT_EQ(w.state.ProductName, "KTRB583");
    EXPECT_EQ(w.state.SettingsFileName, "KTRB583.ini");
    EXPECT_EQ(w.state.CurrentDir, dir);
    EXPECT_EQ(w.state.SelectedFile, "QP318_V0001.SFL");
    EXPECT_EQ(w.state.ComPortNo, 4);
    // No settings file existed, so the port found by probing is stored in a new one.
    EXPECT_EQ(FileText("KTRB583.ini"), "4");
    EXPECT_FALSE(w.state.MotMode);
    EXPECT_EQ(w.view.Lamp(), LampReady);
    EXPECT_EQ(w.view.instruction, "");
}

TEST_F(MainPresenterTest, OnlyAWholeFirstArgumentSwitchesToMotFiles)
{
    struct Case {
        std::vector<std::string> arguments;
        bool motMode;
    };
    // Only the first argument counts, and only as a whole: "-m x" switches, "x -M" does not, and a
    // leading space or "--M" is no match.
    const Case cases[] = {
        {{"-M"}, true},    {{"-m"}, true}, {{"/M"}, true},   {{"/m"}, true},       {{"-m", "x"}, true}, {{}, false},
        {{"-mot"}, false}, {{"M"}, false}, {{"--M"}, false}, {{"x", "-M"}, false}, {{" -M"}, false},
    };
    // A new window per case, so each mode comes from its own creation.
    for (const Case& c : cases) {
        Window& w = Open(c.arguments);
        EXPECT_EQ(w.state.MotMode, c.motMode) << apptest::Joined(c.arguments, ' ');
        // The caption and titles are the same in both modes.
        EXPECT_EQ(w.view.caption, "KTRB583 for QV-614 Series");
        EXPECT_EQ(w.view.titles.name, "SFL File");
    }
}

// A front end without a command line switches the mode on the window: the
// folder is listed again with the other pattern, and its first file selected.
TEST_F(MainPresenterTest, TheModeSwitchListsTheOtherFiles)
{
    // The SFL file is dated day 1 and the mot files days 2 and 1, so in MOT mode QP318_V0001.mot
    // lists first.
    AddFile("QP318_V0001.SFL", SmallFirmware({"enciphered form"}), 1);
    AddFile("QP318_V0001.mot", SmallFirmware({"plain"}), 2);
    AddFile("other.mot", SmallFirmware({"other"}), 1);
    Window& w = Open();
    ASSERT_EQ(Listed(), (std::vector<std::string>{"QP318_V0001.SFL"}));

    // Guarded wraps the call as the front end wraps an event handler.
    w.presenter.Guarded([&] { w.presenter.chkMotModeClick(true); });
    EXPECT_TRUE(w.state.MotMode);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"QP318_V0001.mot", "other.mot"}));
    EXPECT_EQ(w.state.SelectedFile, "QP318_V0001.mot");
    // The memo shows the file's text lines followed by the sum line.
    EXPECT_EQ(w.view.memo, (std::vector<std::string>{"plain", kSmallFirmwareSumLine}));
    EXPECT_EQ(w.view.titles.name, "SFL File");  // the titles stay

    w.presenter.Guarded([&] { w.presenter.chkMotModeClick(false); });
    EXPECT_FALSE(w.state.MotMode);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"QP318_V0001.SFL"}));
    EXPECT_TRUE(w.boxes.asked.empty());
}

// An error that escapes creation is shown, and nothing after it runs: the
// window keeps its design state and TimerCom its design interval.
TEST_F(MainPresenterTest, AnErrorInCreationIsShownAndEndsCreationThere)
{
    // A version table with no translations makes reading the version fail during creation.
    VersionTable noTranslation = ProductVersionTable("KTRB583", "0.01");
    noTranslation.translations.clear();
    const EmbeddedVersionSource broken(noTranslation);
    // A settings file written before the window: the stored 7 never reaching ComPortNo shows
    // creation stopped before reading it.
    std::ofstream("KTRB583.ini") << "7";

    MainPresenterOptions options = Options();
    options.versionSource = &broken;
    Window& w = Open({"-M"}, {}, options);
    // Only the design-time TimerCom setting and the error box are logged; every step after the
    // version is skipped.
    EXPECT_EQ(w.log, (CallLog{"SetTimerComInterval 1000", "ShowErrorBox 情報の取得に失敗しました"}));
    EXPECT_TRUE(w.state.MotMode);  // read before the version
    EXPECT_EQ(w.state.ProductName, "");
    EXPECT_EQ(w.state.ComPortNo, 0);
    EXPECT_TRUE(w.host.TimerComEnabled());

    // A first file that cannot be read: the list is there, nothing after it.
    AddFile("QP318_V0002.SFL", "first header\r\nS00600004844521B\r\nS104ZZ0000FB\r\n", 2);
    // The day-1 file is older, so the day-2 file with the unreadable records is first and is
    // selected at creation; its second record holds "ZZ", which are not hex digits.
    AddFile("QP318_V0001.SFL", SmallFirmware({"older"}), 1);
    Window& w2 = Open();
    ASSERT_EQ(w2.boxes.asked.size(), 1u);
    EXPECT_TRUE(w2.boxes.asked[0].errorBox);
    EXPECT_NE(w2.boxes.asked[0].message.find("QP318_V0002.SFL"), std::string::npos) << w2.boxes.asked[0].message;
    EXPECT_EQ(w2.log.back(), "ShowErrorBox " + w2.boxes.asked[0].message);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"QP318_V0002.SFL", "QP318_V0001.SFL"}));
    // The memo keeps the text before the records, read before the failure.
    EXPECT_EQ(w2.view.memo, std::vector<std::string>{"first header"});
    EXPECT_TRUE(w2.view.writeEnabled);
    // The 7 written earlier is still in the settings file, yet ComPortNo stays 0.
    EXPECT_EQ(w2.state.ComPortNo, 0);  // the settings file was not read
    EXPECT_EQ(w2.view.portText, "");
    EXPECT_EQ(w2.host.TimerComInterval(), 1000);
}

TEST_F(MainPresenterTest, StartUpPortFromTheSettingsFileOrTheFirstPortThatOpens)
{
    // Each shared case starts without a settings file unless it gives one; probed_ is cleared so
    // only this window's probes are compared.
    for (const test::StartUpPortCase& c : test::kStartUpPortCases) {
        fs::remove("KTRB583.ini");
        if (c.settings) std::ofstream("KTRB583.ini", std::ios::binary) << *c.settings;
        openPorts_ = c.open;
        probed_.clear();
        Window& w = Open();
        EXPECT_EQ(w.view.portText, c.label) << c.what;
        EXPECT_EQ(probed_, c.probed) << c.what;
        EXPECT_EQ(FileText("KTRB583.ini"), c.settingsAfter) << c.what;
    }
}

TEST_F(MainPresenterTest, ListIsNewestFirstAndItsFirstFileIsSelected)
{
    // The first two files share one time; the expected order keeps QP318_V0002 ahead of
    // QP318_V0001.
    AddFile("QP318_V0001.SFL", SmallFirmware({"one"}), 1, 10);
    AddFile("QP318_V0002.SFL", SmallFirmware({"two"}), 1, 10);
    // Hour 0 sorts last and its date column shows "2026/03/01" alone, as checked below.
    AddFile("QP318_V0003.SFL", SmallFirmware({"three"}), 1, 0);  // midnight: the date alone
    AddFile("QP318_V0004.SFL", SmallFirmware({"four"}), 2, 9);
    AddFile("QP318_V0005.mot", SmallFirmware({"mot"}), 9, 9);  // not listed without -M
    Window& w = Open();

    EXPECT_EQ(Listed(),
              (std::vector<std::string>{"QP318_V0004.SFL", "QP318_V0002.SFL", "QP318_V0001.SFL", "QP318_V0003.SFL"}));
    EXPECT_EQ(w.view.rows[3].date, "2026/03/01");
    EXPECT_EQ(w.state.SelectedFile, "QP318_V0004.SFL");
    EXPECT_EQ(w.view.memo, (std::vector<std::string>{"four", kSmallFirmwareSumLine}));
    EXPECT_TRUE(w.view.writeEnabled);

    // With -M every *.mot file is listed, but only QP318/qp318 names are shown.
    AddFile("abc.mot", SmallFirmware({"abc"}), 5);
    AddFile("qp318_lower.MOT", SmallFirmware({"lower"}), 3);
    Window& mot = Open({"-M"});
    EXPECT_EQ(Listed(), (std::vector<std::string>{"QP318_V0005.mot", "abc.mot", "qp318_lower.MOT"}));
    const std::vector<std::vector<std::string>> shown = {
        {"mot", kSmallFirmwareSumLine}, {}, {"lower", kSmallFirmwareSumLine}};
    // Rows are visited 2, 1, 0, so each step is a new current row; the middle row, abc.mot, shows
    // an empty memo yet leaves Write on.
    for (int row : {2, 1, 0}) {
        mot.view.currentRow = row;
        mot.view.RowEvent(true, false);
        EXPECT_EQ(mot.state.SelectedFile, Listed()[static_cast<std::size_t>(row)]);
        EXPECT_EQ(mot.view.memo, shown[static_cast<std::size_t>(row)]) << row;
        EXPECT_TRUE(mot.view.writeEnabled) << row;
    }
}

TEST_F(MainPresenterTest, AnEmptyFolderLeavesTheTitleRowAloneAndWriteOff)
{
    Window& w = Open();
    EXPECT_TRUE(w.view.rows.empty());
    EXPECT_EQ(w.view.titles.date, "Date");
    EXPECT_FALSE(w.view.writeEnabled);
    EXPECT_TRUE(w.view.memo.empty());
    EXPECT_TRUE(w.boxes.asked.empty());

    // Row events on the empty list touch no row and show nothing.
    w.log.clear();
    w.view.RowEvent(true, true);
    EXPECT_EQ(w.log, CallLog{"SetMemoLines "});
}

TEST_F(MainPresenterTest, AFileWithoutAnS0LineSwitchesWriteOffUntilAReload)
{
    AddFile("QP318_V0002.SFL", SmallFirmware({"good"}), 2);
    // The older file has text but no records, so it is row 1.
    AddFile("QP318_V0001.SFL", "only text\r\nno records\r\n", 1);
    Window& w = Open();
    ASSERT_TRUE(w.view.writeEnabled);

    w.view.currentRow = 1;
    w.view.RowEvent(true, false);
    EXPECT_EQ(w.state.SelectedFile, "QP318_V0001.SFL");
    EXPECT_TRUE(w.view.memo.empty());
    EXPECT_FALSE(w.view.writeEnabled);

    w.view.currentRow = 0;
    w.view.RowEvent(true, false);
    EXPECT_EQ(w.view.memo, (std::vector<std::string>{"good", kSmallFirmwareSumLine}));
    // Once off, Write stays off when a good file is selected; only the reload below switches it on
    // again.
    EXPECT_FALSE(w.view.writeEnabled);  // a selection never switches it on

    w.presenter.Guarded([&] { w.presenter.btnReloadClick(); });
    EXPECT_TRUE(w.view.writeEnabled);
    EXPECT_EQ(w.state.SelectedFile, "QP318_V0002.SFL");
    EXPECT_TRUE(w.boxes.asked.empty());
}

TEST_F(MainPresenterTest, ASelectionThatCannotBeReadShowsTheErrorBoxAndKeepsWrite)
{
    // The good file first: its date lies after the folder's (now).
    dir_.Write("QP318_V0002.SFL", SmallFirmware({"good"}));
    // A date in 2099 keeps the good file newer than the folder created after the window opens, so
    // it stays row 0.
    SetLocalMTime(dir_.Path() / "QP318_V0002.SFL", 2099, 3, 1, 10, 0, 0);
    Window& w = Open();
    // A folder whose name fits the pattern is listed but cannot be read as a file.
    fs::create_directory("QP318_V0001.SFL");  // a folder whose name matches
    w.presenter.Guarded([&] { w.presenter.btnReloadClick(); });
    ASSERT_EQ(Listed().size(), 2u);

    w.view.currentRow = 1;
    w.view.RowEvent(true, false);
    ASSERT_EQ(w.boxes.asked.size(), 1u);
    EXPECT_TRUE(w.boxes.asked[0].errorBox);
    EXPECT_NE(w.boxes.asked[0].message.find("QP318_V0001.SFL"), std::string::npos) << w.boxes.asked[0].message;
    EXPECT_TRUE(w.view.memo.empty());
    // Unlike a file without an S0 line, a read failure leaves Write as it was.
    EXPECT_TRUE(w.view.writeEnabled);
}

// However the toolkit left the list - no current row, no highlight, several
// highlighted, another row highlighted - one row ends highlighted, the
// current one; a new current row or a click on the current row selects its
// file, and nothing else does.
TEST_F(MainPresenterTest, TheHighlightedRowIsAlwaysTheCurrentOne)
{
    // Days 1 to 3 give QP318_V0001 to QP318_V0003, listed newest first.
    for (int day = 1; day <= 3; ++day)
        AddFile("QP318_V000" + std::to_string(day) + ".SFL", SmallFirmware({"file " + std::to_string(day)}), day);
    // Listed newest first: row 0 is QP318_V0003.SFL, row 2 QP318_V0001.SFL.
    struct Case {
        const char* what;
        int current;
        std::vector<int> highlighted;
        bool changed, clickedAgain;
        int row;        // highlighted and current afterwards
        bool selected;  // the file of that row was selected (again)
    };
    const Case cases[] = {
        {"a new current row", 2, {2}, true, false, 2, true},
        {"a new current row, highlight left behind", 2, {0}, true, false, 2, true},
        {"Ctrl+click took the highlight away", 1, {}, false, false, 1, false},
        {"two rows highlighted", 1, {0, 1}, false, false, 1, false},
        {"the current row clicked again", 1, {1}, false, true, 1, true},
        {"no current row", -1, {}, false, false, 0, true},
    };
    for (const Case& c : cases) {
        Window& w = Open();
        w.view.currentRow = c.current;
        w.view.highlighted = c.highlighted;
        // The sentinel name shows whether the row event selected any file.
        w.state.SelectedFile = "untouched";
        w.view.memo.clear();
        w.view.RowEvent(c.changed, c.clickedAgain);
        EXPECT_EQ(w.view.currentRow, c.row) << c.what;
        EXPECT_EQ(w.view.highlighted, std::vector<int>{c.row}) << c.what;
        // Row r holds QP318_V000(3 - r): row 2 is QP318_V0001.SFL, row 0 QP318_V0003.SFL.
        const std::string name = "QP318_V000" + std::to_string(3 - c.row) + ".SFL";
        EXPECT_EQ(w.state.SelectedFile, c.selected ? name : "untouched") << c.what;
        EXPECT_EQ(w.view.memo.empty(), !c.selected) << c.what;
    }
}

TEST_F(MainPresenterTest, SelectingTheCurrentRowAgainRereadsTheFile)
{
    AddFile("QP318_V0001.SFL", SmallFirmware({"before"}));
    Window& w = Open();
    // The file changes on disk after the window read it; only a fresh read shows "after" and
    // "edit".
    dir_.Write("QP318_V0001.SFL", SmallFirmware({"after", "edit"}));
    // A nonzero KeyIndex shows that selecting the file again resets it to 0.
    w.state.KeyIndex = 17;
    w.view.RowEvent(false, true);
    EXPECT_EQ(w.view.memo, (std::vector<std::string>{"after", "edit", kSmallFirmwareSumLine}));
    EXPECT_EQ(w.state.KeyIndex, 0);
}

TEST_F(MainPresenterTest, BrowseChangesTheFolderOnlyWhenOneIsChosenAndCanBeEntered)
{
    // The starting folder's only file lacks an S0 line, so Write starts off and only a real move
    // into "other" switches it on.
    AddFile("QP318_V0001.SFL", "no S0 line\r\n");
    fs::create_directory("other");
    AddFile("other/QP318_V0009.SFL", SmallFirmware({"other"}));
    const std::string start = fs::current_path().string();
    const std::string other = (fs::current_path() / "other").string();

    struct Case {
        const char* what;
        std::string chosen;
        std::string dir;
    };
    const Case cases[] = {
        {"cancelled", "", start},
        {"a folder that does not exist", (fs::current_path() / "missing").string(), start},
        {"another folder", other, other},
    };
    for (const Case& c : cases) {
        // A successful Browse changes the process's working directory, so each case starts back in
        // the scratch folder.
        fs::current_path(start);
        Window& w = Open();
        ASSERT_FALSE(w.view.writeEnabled);  // the file without an S0 line
        w.folders.answer = c.chosen;
        w.presenter.Guarded([&] { w.presenter.btnBrowseClick(); });

        EXPECT_EQ(w.folders.offeredTitle, "Select Directory") << c.what;
        EXPECT_EQ(w.folders.offeredStart, start) << c.what;
        EXPECT_EQ(w.state.CurrentDir, c.dir) << c.what;
        EXPECT_EQ(fs::current_path().string(), c.dir) << c.what;
        EXPECT_EQ(w.view.statusDir, c.dir) << c.what;
        // Only the last case enters a folder; a cancelled or missing one leaves folder, list and
        // Write as they were.
        const bool moved = c.dir == other;
        EXPECT_EQ(w.view.writeEnabled, moved) << c.what;
        EXPECT_EQ(Listed(), std::vector<std::string>{moved ? "QP318_V0009.SFL" : "QP318_V0001.SFL"}) << c.what;
    }
}

TEST_F(MainPresenterTest, HintsNameTheControlAndTheBackgroundClearsThem)
{
    Window& w = Open();
    struct Step {
        void (MainPresenter::*handler)();
        const char* text;
    };
    // Each step pairs a hover handler with the hint it must show; the panel's handler clears the
    // hint.
    const Step steps[] = {
        {&MainPresenter::grdFileListMouseMove, "Choose the file which should written."},
        {&MainPresenter::btnConfigMouseMove, "Select the COM port which is connected to the radio."},
        {&MainPresenter::btnWRITEMouseMove, "When you click on this button, the firmware writing process begins.\r\n"
                                            "Before clicking on the button, follow the steps below.\r\n"
                                            "1. Disconnect the DC cable.\r\n2. Connect a USB cable.\r\n"
                                            "3. Connect the DC cable while pressing [TXW] and [SPLIT] button."},
        {&MainPresenter::btnCloseMouseMove, "Exit from the program."},
        {&MainPresenter::Panel1MouseMove, ""},
    };
    for (const Step& s : steps) {
        // The hint is set to other text first, so even the empty hint must be written by the
        // handler.
        w.view.instruction = "The writing procedure is completed.";
        (w.presenter.*s.handler)();
        EXPECT_EQ(w.view.instruction, s.text);
    }
}

// A move reported where the pointer already was (as systems send one when a
// box over the window closes) is no move: the hints stay as they are.
TEST_F(MainPresenterTest, OnlyAPointerThatMovesIsAMove)
{
    Window& w = Open();
    struct Step {
        const char* what;
        ScreenPoint at;
        bool rests;  // the window takes input again with the pointer here
        bool moved;
    };
    const Step steps[] = {
        {"the first move", {100, 100}, false, true},
        {"the same point again", {100, 100}, false, false},
        {"a pixel to the right", {101, 100}, false, true},
        {"a pixel down", {101, 101}, false, true},
        {"back where it was two moves ago", {101, 100}, false, true},
        {"a box closed with the pointer over its button", {350, 230}, true, false},
        {"the move the system sends there", {350, 230}, false, false},
        {"then a real move", {351, 230}, false, true},
    };
    // PointerRestsAt records where the pointer rests when the window takes input again; a later
    // report at that same point is not a move, while the first point differing by a pixel is.
    for (const Step& s : steps) {
        if (s.rests) {
            w.presenter.PointerRestsAt(s.at);
            continue;
        }
        EXPECT_EQ(w.presenter.PointerMoved(s.at), s.moved) << s.what;
    }
}

TEST_F(MainPresenterTest, SetLampShowsOneLampAndOtherCodesChangeNothing)
{
    Window& w = Open();
    struct Step {
        std::int32_t code;
        int lamp;
    };
    // Only the named lamp codes change the lamp; 3, 0, -1 and 6 leave the lamp shown by the step
    // before.
    const Step steps[] = {
        {LampBusy, LampBusy}, {3, LampBusy},   {LampFailed, LampFailed}, {0, LampFailed},
        {-1, LampFailed},     {6, LampFailed}, {LampReady, LampReady},   {LampBusy, LampBusy},
    };
    for (const Step& s : steps) {
        w.presenter.SetLamp(s.code);
        EXPECT_EQ(w.view.Lamp(), s.lamp) << s.code;
    }
}

TEST_F(MainPresenterTest, TimerComTicksOnceAndCancelStopsTheWrite)
{
    Window& w = Open();
    ASSERT_TRUE(w.host.TimerComEnabled());
    // One tick marks the reply as timed out and switches TimerCom off, so it fires once.
    w.presenter.TimerComTimer();
    EXPECT_TRUE(w.state.ReplyTimedOut);
    EXPECT_FALSE(w.host.TimerComEnabled());

    // Cancel sets both the stop flag and the cancel request.
    w.presenter.btnWCancelClick();
    EXPECT_TRUE(w.state.StopFlag);
    EXPECT_TRUE(w.state.CancelRequested);
}

TEST_F(MainPresenterTest, CloseClosesTheWindow)
{
    Window& w = Open();
    w.presenter.btnCloseClick();
    EXPECT_TRUE(w.view.closed);
}

// --- Configure -------------------------------------------------------------

enum class Act { PickSecondAndOk, PickFirstAndOk, Cancel, Escape, CloseBox };

void Play(Act act, ConfigPresenter& dialog, apptest::FakeConfigView& view)
{
    // Every act picks an entry first, so the cases that do not press OK show the pick is dropped;
    // the close box is played as the Cancel button.
    view.selected = (act == Act::PickFirstAndOk) ? 0 : 1;
    switch (act) {
        case Act::PickSecondAndOk:
        case Act::PickFirstAndOk: dialog.btnOkClick(); break;
        case Act::Cancel:
        case Act::CloseBox: dialog.btnCancelClick(); break;
        // Escape is played as a key press while the OK button has focus.
        case Act::Escape: dialog.FormKeyDown(ConfigKey::Escape, false, ConfigControl::OkButton); break;
    }
}

TEST_F(MainPresenterTest, ConfigureStoresAnotherPortAndChangesNothingOtherwise)
{
    // The port number is taken from the entry's leading "COMn": the second entry gives 33.
    ports_ = {"COM3   [/dev/ttyS2]", "COM33   (VMQ-42)   [/dev/ttyUSB0]"};
    struct Case {
        Act act;
        std::int32_t port;
        std::string file;
    };
    const Case cases[] = {
        {Act::PickSecondAndOk, 33, "33"}, {Act::PickFirstAndOk, 3, "+3"}, {Act::Cancel, 3, "+3"},
        {Act::Escape, 3, "+3"},           {Act::CloseBox, 3, "+3"},
    };
    for (const Case& c : cases) {
        // "+3" reads as port 3; writing it back as "3" would change the text, so "+3" left
        // unchanged proves nothing was written.
        std::ofstream("KTRB583.ini", std::ios::binary | std::ios::trunc) << "+3";  // any write leaves another text
        Window& w = Open();
        ASSERT_EQ(w.state.ComPortNo, 3);
        // The dialog must open on the window's current port before the act is played.
        w.view.configAction = [&](ConfigPresenter& dialog, apptest::FakeConfigView& view) {
            EXPECT_EQ(dialog.SelectedPortNo, 3);
            Play(c.act, dialog, view);
        };
        w.presenter.Guarded([&] { w.presenter.btnConfigClick(); });

        const int i = static_cast<int>(c.act);
        EXPECT_EQ(w.view.configSeen, ports_) << i;
        // Port 3 matches the first entry, so it is selected when the dialog opens.
        EXPECT_EQ(w.view.configSelectedAtOpen, 0) << i;  // "COM3" is in the first entry
        EXPECT_EQ(w.state.ComPortNo, c.port) << i;
        EXPECT_EQ(FileText("KTRB583.ini"), c.file) << i;
        EXPECT_EQ(w.view.portText, "COM Port:COM" + std::to_string(c.port)) << i;
        EXPECT_TRUE(w.boxes.asked.empty()) << i;
    }
}

TEST_F(MainPresenterTest, ConfigureWithoutPortsShowsTheErrorAndChangesNothing)
{
    std::ofstream("KTRB583.ini") << "+3";
    Window& w = Open();
    // With no ports listed, pressing OK must still change nothing.
    w.view.configAction = [](ConfigPresenter& dialog, apptest::FakeConfigView&) { dialog.btnOkClick(); };
    w.presenter.Guarded([&] { w.presenter.btnConfigClick(); });

    EXPECT_TRUE(w.view.configSeen.empty());
    // The dialog got no entries and no selection.
    EXPECT_EQ(w.view.configSelectedAtOpen, -1);
    ASSERT_EQ(w.boxes.asked.size(), 1u);
    EXPECT_EQ(w.boxes.asked[0].message, "COM port Setting Error");
    EXPECT_EQ(w.state.ComPortNo, 3);
    EXPECT_EQ(FileText("KTRB583.ini"), "+3");
    EXPECT_EQ(w.view.portText, "COM Port:COM3");
}

// --- WRITE ------------------------------------------------------------------

// Whatever escapes the write (here the progress window cannot be shown) is
// shown in the error box, and leaves the window usable: enabled, green, no
// progress window, no progress bar.
TEST_F(MainPresenterTest, AnErrorThatEscapesTheWriteLeavesTheWindowUsable)
{
    AddFile("QP318_V0001.SFL", SmallFirmware({"Sample"}));
    Window& w = Open();
    // Every progress window made from now on throws from Show.
    w.view.throwOnProgressShow = true;
    w.presenter.Guarded([&] { w.presenter.btnWRITEClick(); });

    ASSERT_EQ(w.boxes.asked.size(), 1u);
    EXPECT_TRUE(w.boxes.asked[0].errorBox);
    EXPECT_EQ(w.boxes.asked[0].message, "the progress window cannot be shown");
    EXPECT_TRUE(w.view.mainEnabled);
    EXPECT_EQ(w.view.Lamp(), LampReady);
    ASSERT_EQ(w.view.progressWindows.size(), 1u);
    // The progress window made for the write is destroyed even though showing it failed.
    EXPECT_TRUE(w.view.progressWindows[0]->destroyed);
    EXPECT_FALSE(w.view.barShown);
    // The instruction set when the write began is left as it was.
    EXPECT_EQ(w.view.instruction, kTextNowWriting);
}

}  // namespace
}  // namespace ktrb
