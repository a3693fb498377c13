// The main window on Qt's offscreen platform: creation and its failure
// states, the hints, the file list and selection, the lamp and TimerCom.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QLocale>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "app/U_About.h"
#include "radio/WriteUi.h"
#include "shell/qt/LocaleDates.h"
#include "shell/qt/ShellTestSupport.h"
#include "shell/qt/TfrmMain.h"
#include "shell/qt/U_Message.h"
#include "support/FakeSysfs.h"
#include "support/PortCases.h"
#include "support/ScratchDir.h"
#include "support/SmallFirmware.h"

namespace ktrb {
namespace {

using test::ScratchDir;
using test::SetLocalMTime;
using test::WorkingDirectory;

using test::kSmallFirmwareSumLine;
using test::SmallFirmware;

// Each test runs in a fresh scratch folder that is also the working folder, so relative names such
// as "KTRB583.ini" land there. The dev, sysfs and proc roots are steered by environment variables.
// The probePort hook logs every probed port into probed_ and answers from openPorts_, so tests
// choose which ports open and then check the probe order.
class MainWindowTest : public ::testing::Test {
protected:
    // shelltest::App() runs before any widget is built. The message box hooks are cleared so that
    // boxes from an earlier test are not counted here.
    void SetUp() override
    {
        shelltest::App();
        ClearMessageBoxHooks();
        cwd_.emplace(dir_.Path());
        // The folder exists before KTRB583_DEV_ROOT points at it.
        std::filesystem::create_directory(dir_.Path() / "dev");
        ::setenv("KTRB583_DEV_ROOT", (dir_.Path() / "dev").c_str(), 1);
        // The first-run probe tries the listed ports: here COM1 to COM10, no console.
        test::FakeSysfs sysfs(dir_.Path() / "sys");
        // The loop writes ttyS0 to ttyS9, ten entries in all, each with the same second argument.
        for (int n = 0; n < 10; ++n) sysfs.Legacy8250("ttyS" + std::to_string(n), "4");
        ::setenv("KTRB583_SYSFS_ROOT", sysfs.Root().c_str(), 1);
        ::setenv("KTRB583_PROC_ROOT", (dir_.Path() / "proc").c_str(), 1);
    }
    // The window goes first, while the environment and hooks it was built with are still in place.
    // The members cwd_ and dir_ are destroyed after TearDown returns.
    void TearDown() override
    {
        window_.reset();
        ::unsetenv("KTRB583_SYSFS_ROOT");
        ::unsetenv("KTRB583_PROC_ROOT");
        ClearMessageBoxHooks();
    }

    // The hook captures `this`, so the options must not outlive the fixture. A test that needs
    // other hooks starts from these and overrides single fields.
    MainWindowOptions Options()
    {
        MainWindowOptions options;
        options.dateFormat = DefaultDateTextFormat();  // "2026/03/01 10:00:00"
        // Every call is recorded, even for ports that then report closed, so probed_ holds the
        // full order of tries.
        options.probePort = [this](std::int32_t port) {
            probed_.push_back(port);
            return openPorts_.count(port) > 0;
        };
        return options;
    }

    TfrmMain& Open(QStringList arguments = {}) { return Open(std::move(arguments), Options()); }
    TfrmMain& Open(QStringList arguments, MainWindowOptions options)
    {
        // make_unique builds the new window before the assignment destroys the one already in
        // window_. Loops that reopen the window therefore call window_.reset() first.
        window_ = std::make_unique<TfrmMain>(std::move(arguments), std::move(options));
        return *window_;
    }
    // Mouse and key events need a shown, exposed window. Tests that only read state use Open
    // instead.
    TfrmMain& OpenShown(QStringList arguments = {})
    {
        TfrmMain& window = Open(std::move(arguments));
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        return window;
    }

    // A firmware file dated 2026-03-<day> at the given time.
    void AddFile(const std::string& name, const std::string& content, int day = 1, int hour = 10, int minute = 0)
    {
        // The time is set after the write, because writing the file would set its time to now.
        dir_.Write(name, content);
        SetLocalMTime(dir_.Path() / name, 2026, 3, day, hour, minute, 0);
    }

    // Row order is the grid's, so the result shows the sort. Column 0 holds the names and column 1
    // the date texts.
    std::vector<std::string> Listed(int column = 0) const
    {
        std::vector<std::string> texts;
        for (int row = 0; row < window_->grdFileList->rowCount(); ++row)
            texts.push_back(window_->grdFileList->item(row, column)->text().toStdString());
        return texts;
    }
    std::vector<std::string> MemoLines() const
    {
        // Memo1's text is split on LF alone, so each shown line becomes one entry.
        const QString text = window_->Memo1->toPlainText();
        std::vector<std::string> lines;
        // An empty memo gives an empty vector; split on an empty string would give one empty line.
        if (!text.isEmpty())
            for (const QString& line : text.split('\n')) lines.push_back(line.toStdString());
        return lines;
    }
    std::string Header(int column) const
    {
        return window_->grdFileList->horizontalHeaderItem(column)->text().toStdString();
    }
    // visualRect is in viewport coordinates, so the click goes to the viewport at the centre of
    // the row's first cell.
    void ClickRow(int row)
    {
        QTableWidget& grid = *window_->grdFileList;
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(row, 0)).center());
    }

    ScratchDir dir_;
    // Declared after dir_, so it is destroyed first: the working folder is left before the scratch
    // folder goes.
    std::optional<WorkingDirectory> cwd_;
    // Read by the probePort hook at probe time, so a test may change it before each Open.
    std::set<std::int32_t> openPorts_;
    std::vector<std::int32_t> probed_;
    std::unique_ptr<TfrmMain> window_;
};

// The single file has an S0 line, so start-up runs to its end with WRITE enabled and no box.
TEST_F(MainWindowTest, CreationSetsTextsAndLaysOutEveryControl)
{
    AddFile("QP318_V0001.SFL", SmallFirmware({"Sample"}));
    TfrmMain& w = Open();

    // frmMain is set to the window by its construction and is cleared again on destruction, as the
    // lamp test checks.
    EXPECT_EQ(frmMain, &w);
    EXPECT_TRUE(AskedBoxes().empty());
    EXPECT_EQ(w.windowTitle(), "KTRB583 for QV-614 Series");
    EXPECT_EQ(w.Label2->text(), "KTRB583 Ver.0.01");
    EXPECT_EQ(w.State().ProductName, "KTRB583");
    EXPECT_EQ(w.State().SettingsFileName, "KTRB583.ini");
    EXPECT_FALSE(w.State().MotMode);
    EXPECT_EQ(w.Label3->text(), "COM Port:COM0");
    EXPECT_EQ(Header(0), "SFL File");
    EXPECT_EQ(Header(1), "Date");
    EXPECT_EQ(Header(2), "");
    // With no Browse yet, the current folder is the scratch folder that SetUp entered.
    EXPECT_EQ(w.State().CurrentDir, QDir::currentPath().toStdString());
    EXPECT_EQ(w.StatusPanel0->text(), QDir::currentPath());
    EXPECT_TRUE(w.btnWRITE->isEnabled());
    // 500 ms and an active timer mark a start-up that ran to its end. The failure tests below see
    // 1000 instead.
    EXPECT_EQ(w.TimerCom->interval(), 500);
    EXPECT_TRUE(w.TimerCom->isActive());
    EXPECT_TRUE(w.imgGreen->isVisibleTo(&w));
    EXPECT_FALSE(w.imgRed->isVisibleTo(&w));
    EXPECT_FALSE(w.imgYellow->isVisibleTo(&w));
    EXPECT_FALSE(w.ProgressBar->isVisibleTo(&w));
    EXPECT_EQ(w.Label1->text(), "");

    // Window: fixed client area, minimise but no maximise box.
    EXPECT_EQ(w.size(), QSize(617, 397));
    // Equal minimum and maximum sizes fix the window's size.
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    EXPECT_TRUE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(w.font().pixelSize(), 12);

    // ProgressBar's place (10, 74) is within Panel7's 235 by 177 area, which is its parent as
    // checked below.
    shelltest::ExpectPlaces({
        {"Panel1", w.Panel1, {0, 0, 617, 400}, {}},
        {"grdFileList", w.grdFileList, {12, 12, 341, 161}, {}},
        {"Memo1", w.Memo1, {12, 190, 341, 176}, {}},
        {"btnReload", w.btnReload, {368, 12, 98, 25}, "&Reload"},
        {"btnBrowse", w.btnBrowse, {368, 60, 98, 25}, "&Browse"},
        {"btnConfig", w.btnConfig, {504, 12, 98, 25}, "&Configure"},
        {"Label3", w.Label3, {498, 42, 110, 15}, {}},
        {"Label2", w.Label2, {468, 95, 130, 15}, {}},
        {"Image1", w.Image1, {463, 112, 141, 29}, {}},
        {"btnWRITE", w.btnWRITE, {368, 147, 98, 25}, "&WRITE"},
        {"btnClose", w.btnClose, {502, 147, 98, 25}, "Cl&ose"},
        {"Panel7", w.Panel7, {368, 190, 235, 177}, {}},
        {"ProgressBar", w.ProgressBar, {10, 74, 207, 25}, {}},
        {"StatusBar1", w.StatusBar1, {1, 370, 615, 28}, {}},
        {"imgGreen", w.imgGreen, {592, 7, 16, 16}, {}},
        {"imgRed", w.imgRed, {592, 7, 16, 16}, {}},
        {"imgYellow", w.imgYellow, {592, 7, 16, 16}, {}},
    });
    EXPECT_EQ(w.ProgressBar->parentWidget(), w.Panel7);
    EXPECT_EQ(w.Label1->parentWidget(), w.Panel7);
    EXPECT_TRUE(w.Label1->wordWrap());
    EXPECT_EQ(w.Image1->pixmap().size(), QSize(141, 29));
    EXPECT_EQ(w.imgGreen->pixmap().size(), QSize(16, 16));
    EXPECT_TRUE(w.Label3->alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(w.Label2->alignment() & Qt::AlignRight);
    EXPECT_TRUE(w.Label3->font().bold());
    EXPECT_TRUE(w.Label2->font().bold());

    // The grid: three columns, whole rows, 18-pixel rows.
    const QTableWidget& grid = *w.grdFileList;
    EXPECT_EQ(grid.columnCount(), 3);
    EXPECT_EQ(grid.columnWidth(0), 133);
    EXPECT_EQ(grid.columnWidth(1), 132);
    EXPECT_EQ(grid.columnWidth(2), 52);
    EXPECT_EQ(grid.rowHeight(0), 18);
    EXPECT_EQ(grid.selectionBehavior(), QAbstractItemView::SelectRows);
    // Column 0 can be resized by the user. The widths above are only the starting ones.
    EXPECT_EQ(grid.horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);

    // The text area: display only, fixed pitch.
    EXPECT_FALSE(w.Memo1->isEnabled());
    // A fixed-pitch face keeps the memo's sum columns aligned.
    EXPECT_TRUE(QFontInfo(w.Memo1->font()).fixedPitch());
    EXPECT_EQ(w.Memo1->font().pixelSize(), 11);
}

// Only an exact first argument of -M, -m, /M or /m sets MotMode, and later arguments do not
// matter. A leading space, a doubled dash, a longer word or the switch in second place all leave
// it off.
TEST_F(MainWindowTest, OnlyAWholeFirstArgumentSwitchesToMotFiles)
{
    struct Case {
        QStringList arguments;
        bool motMode;
    };
    const Case cases[] = {
        {{"-M"}, true},    {{"-m"}, true}, {{"/M"}, true}, {{"/m"}, true},   {{"-m", "x"}, true},  {{}, false},
        {{"-mot"}, false}, {{"M"}, false}, {{"m"}, false}, {{"--M"}, false}, {{"x", "-M"}, false}, {{" -M"}, false},
    };
    for (const Case& c : cases) {
        TfrmMain& w = Open(c.arguments);
        EXPECT_EQ(w.State().MotMode, c.motMode) << c.arguments.join(' ').toStdString();
        // The caption and headers are the same in both modes.
        EXPECT_EQ(w.windowTitle(), "KTRB583 for QV-614 Series");
        EXPECT_EQ(Header(0), "SFL File");
        // The window is destroyed before the next case builds its own.
        window_.reset();
    }
}

TEST_F(MainWindowTest, VersionBlockWithoutTranslationOpensTheWindowInItsDesignState)
{
    AddFile("QP318_V0001.SFL", SmallFirmware({"Sample"}));
    // The settings file says "7", so any use of it would show as a changed port number. The checks
    // below prove it was never read.
    std::ofstream("KTRB583.ini") << "7";
    VersionTable table = ProductVersionTable("KTRB583", "0.01");
    table.translations.clear();
    const EmbeddedVersionSource source(table);
    MainWindowOptions options = Options();
    options.versionSource = &source;
    // The answer is queued before Open because the box is asked during construction.
    SetNextAnswer(kResultOk);

    TfrmMain& w = Open({"-M"}, options);

    ASSERT_EQ(AskedBoxes().size(), 1u);
    // The caption carries the .mot suffix, so the mode was already set when the box appeared.
    EXPECT_EQ(AskedBoxes()[0].caption, "KTRB583 for QV-614 Series (for .mot)");
    EXPECT_EQ(AskedBoxes()[0].message, "情報の取得に失敗しました.");
    EXPECT_EQ(AskedBoxes()[0].kind, kKindError);
    // The mode was read before the error; nothing after it ran.
    EXPECT_TRUE(w.State().MotMode);
    // The texts kept here are the window's design values: no " Series", "x.xx" and COM1. Start-up
    // overwrites them only after the version is read.
    EXPECT_EQ(w.windowTitle(), "KTRB583 for QV-614");
    EXPECT_EQ(w.Label2->text(), "KTRB583 x.xx");
    EXPECT_EQ(w.Label3->text(), "COM Port:COM1");
    EXPECT_EQ(w.State().ProductName, "");
    EXPECT_EQ(w.State().ComPortNo, 0);
    // The failure comes before port selection, so no port was tried.
    EXPECT_TRUE(probed_.empty());
    EXPECT_EQ(Header(0), "");
    EXPECT_EQ(Header(1), "");
    EXPECT_EQ(w.grdFileList->rowCount(), 0);
    EXPECT_EQ(w.StatusPanel0->text(), "");
    EXPECT_FALSE(w.btnWRITE->isEnabled());
    EXPECT_TRUE(w.imgGreen->isVisibleTo(&w));
    // 1000 ms is the timer's design interval; start-up sets 500 only when it completes.
    EXPECT_EQ(w.TimerCom->interval(), 1000);
    EXPECT_TRUE(w.TimerCom->isActive());
}

TEST_F(MainWindowTest, NoVersionBlockGivesAnEmptyNameAndVersion)
{
    // No block at all gives empty name and version strings. Start-up still goes on: no box, and
    // the 500 ms timer.
    const EmbeddedVersionSource source(VersionTable{false, {}, {}});
    MainWindowOptions options = Options();
    options.versionSource = &source;
    TfrmMain& w = Open({}, options);
    EXPECT_TRUE(AskedBoxes().empty());
    // Every text built from the empty name and version keeps only its fixed parts.
    EXPECT_EQ(w.Label2->text(), " Ver.");
    EXPECT_EQ(w.windowTitle(), " for QV-614 Series");
    EXPECT_EQ(w.State().SettingsFileName, ".ini");
    EXPECT_EQ(w.TimerCom->interval(), 500);
}

TEST_F(MainWindowTest, ABadFirstFileEndsStartUpBeforeThePortSelection)
{
    // Day 2 makes this the newest file, so it is listed first and read at start-up. Its S1 record
    // has "XX" where hex is due.
    AddFile("QP318_V0002.SFL", "first header\r\nS00600004844521B\r\nS1XX000000FB\r\n", 2);
    AddFile("QP318_V0001.SFL", SmallFirmware({"fine"}), 1);
    // As above, a read settings file would change ComPortNo from 0.
    std::ofstream("KTRB583.ini") << "7";
    SetNextAnswer(kResultOk);

    TfrmMain& w = Open();

    ASSERT_EQ(AskedBoxes().size(), 1u);
    const std::string& message = AskedBoxes()[0].message;
    EXPECT_NE(message.find("QP318_V0002.SFL"), std::string::npos) << message;
    EXPECT_EQ(message.back(), '.');
    EXPECT_EQ(AskedBoxes()[0].caption, kApplicationTitle);
    // Steps up to the file list ran ...
    EXPECT_EQ(w.windowTitle(), "KTRB583 for QV-614 Series");
    // The bad file is still listed, and it is first by its date.
    EXPECT_EQ(Listed(), (std::vector<std::string>{"QP318_V0002.SFL", "QP318_V0001.SFL"}));
    // Only the header line read before the failing record reaches the memo.
    EXPECT_EQ(MemoLines(), std::vector<std::string>{"first header"});
    EXPECT_TRUE(w.btnWRITE->isEnabled());
    // ... and none after it: no settings read, the design port label and timer.
    EXPECT_EQ(w.State().ComPortNo, 0);
    EXPECT_EQ(w.Label3->text(), "COM Port:COM1");
    EXPECT_EQ(w.TimerCom->interval(), 1000);
    EXPECT_TRUE(w.imgGreen->isVisibleTo(&w));
}

TEST_F(MainWindowTest, StartUpPortFromTheSettingsFileOrTheFirstPortThatOpens)
{
    // Each case sets up the settings file and the open ports, then checks the label, the probe
    // order and what the settings file holds afterwards.
    for (const test::StartUpPortCase& c : test::kStartUpPortCases) {
        std::filesystem::remove("KTRB583.ini");
        // Binary mode keeps the case's bytes as given, CR LF included.
        if (c.settings) std::ofstream("KTRB583.ini", std::ios::binary) << *c.settings;
        openPorts_ = c.open;
        probed_.clear();
        TfrmMain& w = Open();
        EXPECT_EQ(w.Label3->text().toStdString(), c.label) << c.what;
        EXPECT_EQ(probed_, c.probed) << c.what;
        std::optional<std::string> after;
        // A missing file leaves `after` empty, so a case can demand that no settings file was
        // written.
        if (std::ifstream in{"KTRB583.ini", std::ios::binary})
            after = std::string(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(after, c.settingsAfter) << c.what;
        window_.reset();
    }
}

// The hint for a control replaces the instruction text, and controls without a hint leave it
// alone. The background sets it empty.
TEST_F(MainWindowTest, HintsFollowThePointerAndTheBackgroundClearsThem)
{
    AddFile("QP318_V0001.SFL", SmallFirmware({"Sample"}));
    TfrmMain& w = OpenShown();
    // The text is an arbitrary non-empty start value, so both "replaced" and "cleared" can be
    // seen.
    const std::string untouched = "The writing procedure is completed.";
    struct Step {
        const char* what;
        QWidget* control;
        std::optional<std::string> before;  // set first, when given
        std::string after;
    };
    const Step steps[] = {
        {"file list", w.grdFileList->viewport(), untouched, MainPresenter::kHintFileList},
        {"Configure", w.btnConfig, untouched, MainPresenter::kHintConfig},
        {"WRITE", w.btnWRITE, untouched, MainPresenter::kHintWrite},
        {"Close", w.btnClose, untouched, MainPresenter::kHintClose},
        {"background", w.Panel1, untouched, ""},
        {"Reload has no hint", w.btnReload, untouched, untouched},
        {"Browse has no hint", w.btnBrowse, untouched, untouched},
        {"the version label has no hint", w.Label2, untouched, untouched},
        {"the logo has no hint", w.Image1, untouched, untouched},
        {"the instruction area has no hint", w.Label1, untouched, untouched},
        {"the disabled text area passes the move to the background", w.Memo1, untouched, ""},
    };
    for (const Step& s : steps) {
        // Every step gives `before`, so the dereference always has a value.
        w.SetInstruction(*s.before);
        // The background's point (2, 2) lies outside every control.
        const QPoint point = s.control == w.Panel1 ? QPoint(2, 180) : s.control->rect().center();
        // There are two moves to points one pixel apart, and the instruction is read after the
        // second.
        QTest::mouseMove(s.control, point);
        QTest::mouseMove(s.control, point + QPoint(1, 1));
        EXPECT_EQ(w.Instruction(), s.after) << s.what;
    }
    // The label shows CR LF as line breaks.
    QTest::mouseMove(w.btnWRITE, w.btnWRITE->rect().center());
    // Instruction() keeps the hint's CR LF, while the label shows each CR LF as one LF.
    EXPECT_EQ(w.Label1->text(), QString(MainPresenter::kHintWrite).replace("\r\n", "\n"));

    // A disabled WRITE button has no hint: the move reaches the background.
    w.btnWRITE->setEnabled(false);
    w.SetInstruction(untouched);
    // The point is two pixels right of the centre, still on the disabled button.
    QTest::mouseMove(w.btnWRITE, w.btnWRITE->rect().center() + QPoint(2, 0));
    EXPECT_EQ(w.Instruction(), "");

    // While the whole window is disabled (a write runs), hints stay.
    w.SetMainWindowEnabled(false);
    w.SetInstruction(untouched);
    QTest::mouseMove(w.btnClose, w.btnClose->rect().center());
    QTest::mouseMove(w.Panel1, QPoint(2, 180));
    EXPECT_EQ(w.Instruction(), untouched);
}

// Date texts sort as strings, newest first, and equal texts fall back to the names in descending
// order. For example, "2026/03/02 09:00:00" beats "2026/03/01 10:00:00". The midnight file's
// "2026/03/01" is a prefix of the others, so it is the smallest and goes last.
TEST_F(MainWindowTest, ListIsNewestDateTextFirstWithNamesBreakingTies)
{
    AddFile("QP318_V0001.SFL", SmallFirmware({"one"}), 1, 10);
    AddFile("QP318_V0002.SFL", SmallFirmware({"two"}), 1, 10);
    AddFile("QP318_V0003.SFL", SmallFirmware({"three"}), 1, 0);  // midnight: the date alone
    AddFile("QP318_V0004.SFL", SmallFirmware({"four"}), 2, 9);
    AddFile("QP318_V0005.mot", SmallFirmware({"mot"}), 9, 9);  // not listed without -M
    AddFile("QP318_V06.SFL", SmallFirmware({"short"}), 9, 9);  // name does not match
    TfrmMain& w = Open();

    // V0002 before V0001 shows the tie on equal date texts going to the greater name.
    EXPECT_EQ(Listed(),
              (std::vector<std::string>{"QP318_V0004.SFL", "QP318_V0002.SFL", "QP318_V0001.SFL", "QP318_V0003.SFL"}));
    EXPECT_EQ(Listed(1), (std::vector<std::string>{"2026/03/02 09:00:00", "2026/03/01 10:00:00", "2026/03/01 10:00:00",
                                                   "2026/03/01"}));
    // The first row is selected at once.
    EXPECT_EQ(w.grdFileList->currentRow(), 0);
    EXPECT_EQ(w.State().SelectedFile, "QP318_V0004.SFL");
    EXPECT_EQ(MemoLines(), (std::vector<std::string>{"four", kSmallFirmwareSumLine}));
    EXPECT_TRUE(w.btnWRITE->isEnabled());
}

TEST_F(MainWindowTest, DateTextsAreTheLocalesAndSortAsText)
{
    AddFile("QP318_V0001.SFL", SmallFirmware({"jan"}), 1, 10);
    std::filesystem::last_write_time("QP318_V0001.SFL", std::filesystem::last_write_time("QP318_V0001.SFL"));
    // AddFile always dates in March, so each file is redated here. 22:05:07 shows as 22:05:06.
    SetLocalMTime(dir_.Path() / "QP318_V0001.SFL", 2026, 1, 31, 22, 5, 7);  // odd seconds are cut to even
    AddFile("QP318_V0002.SFL", SmallFirmware({"feb"}), 1, 8);
    // The second file gets 1 February at 08:00, one day after the first.
    SetLocalMTime(dir_.Path() / "QP318_V0002.SFL", 2026, 2, 1, 8, 0, 0);
    struct Case {
        QLocale locale;
        std::vector<std::string> names;
        std::vector<std::string> dates;
    };
    // German "31.01.26" is greater than "01.02.26" since '3' > '0'. US "2/1/26" is greater than
    // "1/31/26" since '2' > '1'. So the same two files swap order between the locales.
    const Case cases[] = {
        // Day first: the 31st of January sorts above the 1st of February.
        {QLocale(QLocale::German, QLocale::Germany),
         {"QP318_V0001.SFL", "QP318_V0002.SFL"},
         {"31.01.26 22:05:06", "01.02.26 08:00:00"}},
        // Month first: "2/1/26" is the greater text.
        {QLocale(QLocale::English, QLocale::UnitedStates),
         {"QP318_V0002.SFL", "QP318_V0001.SFL"},
         {"2/1/26 8:00:00 AM", "1/31/26 10:05:06 PM"}},
    };
    for (const Case& c : cases) {
        // The window takes the default locale when it is given no format.
        QLocale::setDefault(c.locale);
        MainWindowOptions options = Options();
        // Resetting the optional leaves the window no format of its own.
        options.dateFormat.reset();
        Open({}, options);
        EXPECT_EQ(Listed(), c.names) << c.locale.name().toStdString();
        // Compared with any blank as a space: newer locale data puts a narrow
        // no-break space before AM/PM.
        std::vector<std::string> dates;
        for (const std::string& date : Listed(1))
            dates.push_back(QString::fromStdString(date).replace(QChar(0x202F), ' ').toStdString());
        EXPECT_EQ(dates, c.dates) << c.locale.name().toStdString();
        window_.reset();
    }
    // The default locale is process-wide, so it is put back to C for the tests that follow.
    QLocale::setDefault(QLocale::c());
}

TEST_F(MainWindowTest, AFileWithoutAnS0LineSwitchesWriteOffUntilAReload)
{
    AddFile("QP318_V0002.SFL", SmallFirmware({"good"}), 2);
    // This file has text but no S-records, hence no S0 line. Its day 1 puts it second.
    AddFile("QP318_V0001.SFL", "only text\r\nno records\r\n", 1);
    TfrmMain& w = OpenShown();
    ASSERT_TRUE(w.btnWRITE->isEnabled());

    // The keyboard moves to the file without an S0 line.
    w.grdFileList->setFocus();
    QTest::keyClick(w.grdFileList, Qt::Key_Down);
    EXPECT_EQ(w.State().SelectedFile, "QP318_V0001.SFL");
    EXPECT_EQ(MemoLines(), std::vector<std::string>{});
    // Selecting a file without an S0 line switches WRITE off and leaves the memo empty.
    EXPECT_FALSE(w.btnWRITE->isEnabled());

    // A click on the good file shows it but leaves WRITE off.
    ClickRow(0);
    EXPECT_EQ(w.State().SelectedFile, "QP318_V0002.SFL");
    EXPECT_EQ(MemoLines(), (std::vector<std::string>{"good", kSmallFirmwareSumLine}));
    // WRITE stays off after a good file is chosen again; only a Reload turns it back on.
    EXPECT_FALSE(w.btnWRITE->isEnabled());

    QTest::mouseClick(w.btnReload, Qt::LeftButton);
    // After the Reload the good, newest file is selected and WRITE is on, with no box asked.
    EXPECT_TRUE(w.btnWRITE->isEnabled());
    EXPECT_EQ(w.State().SelectedFile, "QP318_V0002.SFL");
    EXPECT_TRUE(AskedBoxes().empty());
}

TEST_F(MainWindowTest, ASelectionThatCannotBeReadShowsTheErrorBoxAndKeepsWrite)
{
    struct Case {
        const char* what;
        // Each case builds the same name in its own broken way.
        std::function<void(ScratchDir&)> make;  // makes QP318_V0001.SFL
        std::vector<std::string> memo;
    };
    const Case cases[] = {
        {"a record field that is not hex",
         [](ScratchDir& d) { d.Write("QP318_V0001.SFL", "head\r\nS00600004844521B\r\nS104ZZ0000FB\r\n"); },
         {"head"}},
        {"a folder whose name matches",
         [](ScratchDir& d) { std::filesystem::create_directory(d.Path() / "QP318_V0001.SFL"); },
         {}},
    };
    for (const Case& c : cases) {
        // remove_all also handles the folder that the second case leaves behind.
        std::filesystem::remove_all("QP318_V0001.SFL");
        std::filesystem::remove_all("QP318_V0002.SFL");
        AddFile("QP318_V0002.SFL", SmallFirmware({"good"}), 2);
        TfrmMain& w = OpenShown();
        // The broken entry is made after start-up, so start-up reads only the good file.
        c.make(dir_);
        // March 1 is older than V0002's March 2, so the broken entry lists second and Down reaches
        // it.
        SetLocalMTime(dir_.Path() / "QP318_V0001.SFL", 2026, 3, 1, 10, 0, 0);
        // Boxes from start-up are dropped, and the answer is queued for the read error to come.
        ClearMessageBoxHooks();
        SetNextAnswer(kResultOk);
        QTest::mouseClick(w.btnReload, Qt::LeftButton);
        ASSERT_EQ(Listed().size(), 2u) << c.what;

        // Moving onto the broken entry reads it, which raises one error box naming it.
        QTest::keyClick(w.grdFileList, Qt::Key_Down);
        ASSERT_EQ(AskedBoxes().size(), 1u) << c.what;
        EXPECT_EQ(AskedBoxes()[0].caption, kApplicationTitle) << c.what;
        EXPECT_NE(AskedBoxes()[0].message.find("QP318_V0001.SFL"), std::string::npos) << AskedBoxes()[0].message;
        // The memo holds what was read before the failure: the header for bad hex, nothing for a
        // folder.
        EXPECT_EQ(MemoLines(), c.memo) << c.what;
        // Unlike a file without an S0 line, a read error leaves WRITE enabled.
        EXPECT_TRUE(w.btnWRITE->isEnabled()) << c.what;
        window_.reset();
    }
}

TEST_F(MainWindowTest, MotModeListsEveryMotFileButShowsOnlyQp318Names)
{
    // Days 5, 4 and 3 fix the newest-first order of the three .mot files.
    AddFile("abc.mot", SmallFirmware({"abc"}), 5);
    AddFile("Qp318_mixed.mot", SmallFirmware({"mixed"}), 4);
    // The upper-case .MOT extension is still listed.
    AddFile("qp318_lower.MOT", SmallFirmware({"lower"}), 3);
    AddFile("QP318_V0001.SFL", SmallFirmware({"sfl"}), 9);  // not listed with -M
    TfrmMain& w = OpenShown({"-M"});

    EXPECT_EQ(Listed(), (std::vector<std::string>{"abc.mot", "Qp318_mixed.mot", "qp318_lower.MOT"}));
    struct Step {
        int row;
        std::vector<std::string> memo;
    };
    // Of the three files only row 2 fills the memo; the others leave it empty.
    const Step steps[] = {{0, {}}, {1, {}}, {2, {"lower", kSmallFirmwareSumLine}}, {0, {}}};
    for (const Step& s : steps) {
        // The memo is filled first, so an empty result proves it was cleared, not left over.
        w.Memo1->setPlainText("stale");
        ClickRow(s.row);
        EXPECT_EQ(w.State().SelectedFile, Listed()[static_cast<std::size_t>(s.row)]);
        EXPECT_EQ(MemoLines(), s.memo) << s.row;
        // WRITE stays enabled in this mode whatever the memo shows.
        EXPECT_TRUE(w.btnWRITE->isEnabled()) << s.row;
    }
}

TEST_F(MainWindowTest, AnEmptyFolderLeavesTheTitleRowAloneAndWriteOff)
{
    // No files means no rows, but the header texts are still set.
    TfrmMain& w = Open();
    EXPECT_EQ(w.grdFileList->rowCount(), 0);
    EXPECT_EQ(Header(0), "SFL File");
    EXPECT_FALSE(w.btnWRITE->isEnabled());
    EXPECT_EQ(MemoLines(), std::vector<std::string>{});
    EXPECT_TRUE(AskedBoxes().empty());
}

TEST_F(MainWindowTest, SelectingTheSelectedRowAgainRereadsTheFile)
{
    AddFile("QP318_V0001.SFL", SmallFirmware({"before"}));
    TfrmMain& w = OpenShown();
    ASSERT_EQ(MemoLines(), (std::vector<std::string>{"before", kSmallFirmwareSumLine}));
    // The file is rewritten on disk after the first read, so only a fresh read can show the new
    // lines.
    dir_.Write("QP318_V0001.SFL", SmallFirmware({"after", "edit"}));
    // An odd KeyIndex shows that reselecting also puts it back to 0.
    w.State().KeyIndex = 17;
    ClickRow(0);
    EXPECT_EQ(MemoLines(), (std::vector<std::string>{"after", "edit", kSmallFirmwareSumLine}));
    EXPECT_EQ(w.State().KeyIndex, 0);
}

// A plain firmware file whose one data byte at address 0 is `value`, so
// that each value has its own sum: 07F7FF01 + value.
std::string FirmwareWithByte(const std::string& header, std::uint8_t value)
{
    // "S104" + "0000" + two hex data digits + two checksum digits + CR LF needs 15 bytes, NUL
    // included.
    char record[32];
    // The checksum is the ones' complement of the low byte of count + address + data. For value 1:
    // 0xFF - (0x04 + 0x01) = 0xFA, giving "S104000001FA". The mask keeps the result within one
    // byte.
    std::snprintf(record, sizeof record, "S1040000%02X%02X\r\n", value, (0xFF - (0x04 + value)) & 0xFF);
    return header + "\r\nS00600004844521B\r\n" + record + "S9030000FC\r\n";
}

std::string SumLineWithByte(std::uint8_t value)
{
    char line[48];
    // Value 3 gives "07F7FF04" after the fixed label and spaces.
    std::snprintf(line, sizeof line, "     [CHECK SUM]    %08X", 0x07F7FF01u + value);
    return line;
}

// However the current row moves or the highlight is fought over - mouse
// anywhere, any button, Ctrl, keys - one row stays highlighted, and it is the
// file that SelectedFile names and that Memo1 shows.
TEST_F(MainWindowTest, TheHighlightedRowIsAlwaysTheSelectedAndShownFile)
{
    // File i is dated day 9 - i, so the newest-first list puts file i on row i. Row r then shows
    // "file r" and the sum of byte r + 1.
    constexpr int kFiles = 5;
    for (int i = 0; i < kFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "QP318_V000%d.SFL", i);
        AddFile(name, FirmwareWithByte("file " + std::to_string(i), static_cast<std::uint8_t>(i + 1)), 9 - i);
    }
    TfrmMain& w = OpenShown();
    // The window is made active so key clicks reach the grid.
    QApplication::setActiveWindow(&w);
    QTableWidget& grid = *w.grdFileList;
    QWidget* area = grid.viewport();
    grid.setFocus();
    ASSERT_EQ(grid.rowCount(), kFiles);

    const auto rowAt = [&](int row) { return grid.visualRect(grid.model()->index(row, 0)).center(); };
    // The point is three row heights below the top of the last row, so two rows below its bottom.
    const QPoint empty(40, grid.rowViewportPosition(kFiles - 1) + 3 * grid.rowHeight(0));  // below the rows
    // The point must lie outside every row, or the "empty area" acts would hit a row.
    ASSERT_FALSE(grid.indexAt(empty).isValid());
    // Press, a move half way, a move to the end and a release, all with one button. This gives a
    // drag rather than a click.
    const auto drag = [&](QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(area, button, {}, from);
        QTest::mouseMove(area, (from + to) / 2);
        QTest::mouseMove(area, to);
        QTest::mouseRelease(area, button, {}, to);
    };
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(&grid, k, modifiers); };

    // Both markers are negative, so they can never equal a real row number.
    constexpr int kAny = -1;        // wherever the view puts it, as long as all three agree
    constexpr int kUnchanged = -2;  // the row highlighted before
    struct Act {
        const char* name;
        std::function<void()> act;
        int row;
    };
    const Act acts[] = {
        {"click row 2", [&] { QTest::mouseClick(area, Qt::LeftButton, {}, rowAt(2)); }, 2},
        {"drag from row 2 onto row 4", [&] { drag(rowAt(2), rowAt(4)); }, 4},
        {"drag from row 4 onto row 1 with the right button", [&] { drag(rowAt(4), rowAt(1), Qt::RightButton); }, kAny},
        {"right-click row 3", [&] { QTest::mouseClick(area, Qt::RightButton, {}, rowAt(3)); }, kAny},
        {"press on row 0, release below the rows", [&] { drag(rowAt(0), empty); }, kAny},
        {"press on row 1, release outside the grid",
         [&] { drag(rowAt(1), QPoint(grid.viewport()->width() + 40, rowAt(1).y())); }, kAny},
        {"click the empty area below the rows", [&] { QTest::mouseClick(area, Qt::LeftButton, {}, empty); },
         kUnchanged},
        {"press on the empty area, drag onto row 2", [&] { drag(empty, rowAt(2)); }, kAny},
        {"click row 3", [&] { QTest::mouseClick(area, Qt::LeftButton, {}, rowAt(3)); }, 3},
        {"Ctrl+click the selected row", [&] { QTest::mouseClick(area, Qt::LeftButton, Qt::ControlModifier, rowAt(3)); },
         3},
        {"Ctrl+Space", [&] { key(Qt::Key_Space, Qt::ControlModifier); }, 3},
        {"Shift+click row 0", [&] { QTest::mouseClick(area, Qt::LeftButton, Qt::ShiftModifier, rowAt(0)); }, kAny},
        {"double-click row 1", [&] { QTest::mouseDClick(area, Qt::LeftButton, {}, rowAt(1)); }, kAny},
        {"Home", [&] { key(Qt::Key_Home); }, 0},
        {"Down", [&] { key(Qt::Key_Down); }, 1},
        {"Ctrl+Down", [&] { key(Qt::Key_Down, Qt::ControlModifier); }, kAny},
        {"End", [&] { key(Qt::Key_End); }, kFiles - 1},
        {"Up", [&] { key(Qt::Key_Up); }, kFiles - 2},
        {"Home again", [&] { key(Qt::Key_Home); }, 0},
        {"Page Down", [&] { key(Qt::Key_PageDown); }, kFiles - 1},
    };
    // The first row is selected when the window opens, so 0 is the starting row for kUnchanged.
    int before = 0;
    for (const Act& a : acts) {
        a.act();
        // Exactly one row must be highlighted after every act, whatever the act.
        const QModelIndexList highlighted = grid.selectionModel()->selectedRows();
        ASSERT_EQ(highlighted.size(), 1) << a.name;
        const int row = highlighted[0].row();
        if (a.row != kAny) {
            EXPECT_EQ(row, a.row == kUnchanged ? before : a.row) << a.name;
        }
        // Current row, highlighted row, SelectedFile and memo must all name the same file.
        EXPECT_EQ(grid.currentRow(), row) << a.name;
        EXPECT_EQ(w.State().SelectedFile, Listed()[static_cast<std::size_t>(row)]) << a.name;
        EXPECT_EQ(MemoLines(), (std::vector<std::string>{"file " + std::to_string(row),
                                                         SumLineWithByte(static_cast<std::uint8_t>(row + 1))}))
            << a.name;
        // Each act's actual row, even for kAny, becomes the reference for the next kUnchanged act.
        before = row;
    }
    EXPECT_TRUE(AskedBoxes().empty());
}

TEST_F(MainWindowTest, BrowseChangesTheFolderOnlyWhenOneIsChosenAndCanBeEntered)
{
    // This file lacks an S0 line, so WRITE is off in the start folder and on only after a move to
    // "other".
    AddFile("QP318_V0001.SFL", "no S0 line\r\n");
    std::filesystem::create_directory("other");
    AddFile("other/QP318_V0009.SFL", SmallFirmware({"other"}));
    const std::string start = QDir::currentPath().toStdString();
    const std::string other = start + "/other";

    struct Case {
        const char* what;
        QString chosen;
        std::string dir;
    };
    const Case cases[] = {
        {"cancelled", "", start},
        {"a folder that does not exist", QString::fromStdString(start + "/missing"), start},
        {"another folder", QString::fromStdString(other), other},
    };
    for (const Case& c : cases) {
        // A case that moved the process's working folder is undone before the next window starts.
        QDir::setCurrent(QString::fromStdString(start));
        QString offered;
        MainWindowOptions options = Options();
        // The hook records the folder offered to it and returns the case's choice. An empty string
        // stands for Cancel.
        options.chooseDirectory = [&](QWidget* parent, const QString& startDir) {
            EXPECT_EQ(parent, window_.get());
            offered = startDir;
            return c.chosen;
        };
        // The hook captures `c` and `offered` by reference, so the window is reset below while
        // they still exist.
        TfrmMain& w = Open({}, options);
        ASSERT_FALSE(w.btnWRITE->isEnabled());  // the file without an S0 line
        QTest::mouseClick(w.btnBrowse, Qt::LeftButton);

        // The offered start folder is the current one in every case.
        EXPECT_EQ(offered.toStdString(), start) << c.what;
        EXPECT_EQ(w.State().CurrentDir, c.dir) << c.what;
        // Only a folder that exists is entered; the process's working folder moves with the state
        // and the status panel.
        EXPECT_EQ(QDir::currentPath().toStdString(), c.dir) << c.what;
        EXPECT_EQ(w.StatusPanel0->text().toStdString(), c.dir) << c.what;
        const bool moved = c.dir == other;
        EXPECT_EQ(w.btnWRITE->isEnabled(), moved) << c.what;
        EXPECT_EQ(Listed(), std::vector<std::string>{moved ? "QP318_V0009.SFL" : "QP318_V0001.SFL"}) << c.what;
        window_.reset();
    }
}

TEST_F(MainWindowTest, SetLampShowsOneLampAndOtherCodesChangeNothing)
{
    TfrmMain& w = Open();
    struct Step {
        std::int32_t code;
        bool red, green, yellow;
    };
    // LampBusy and 3 show red, LampFailed yellow, LampReady green. 0, -1 and 6 leave the last lamp
    // as it was.
    const Step steps[] = {
        {LampBusy, true, false, false},  {3, true, false, false},        {LampFailed, false, false, true},
        {0, false, false, true},         {-1, false, false, true},       {6, false, false, true},
        {LampReady, false, true, false}, {LampBusy, true, false, false},
    };
    for (const Step& s : steps) {
        SetLamp(s.code);
        EXPECT_EQ(w.imgRed->isVisibleTo(&w), s.red) << s.code;
        EXPECT_EQ(w.imgGreen->isVisibleTo(&w), s.green) << s.code;
        EXPECT_EQ(w.imgYellow->isVisibleTo(&w), s.yellow) << s.code;
    }
    window_.reset();
    // Destroying the window clears frmMain.
    EXPECT_EQ(frmMain, nullptr);
    // With no window SetLamp returns without effect.
    SetLamp(LampReady);  // no window: nothing to do
}

TEST_F(MainWindowTest, TimerComTicksOnceAndMarksTheReplyTimedOut)
{
    TfrmMain& w = Open();
    EXPECT_FALSE(w.State().ReplyTimedOut);
    // The timer starts at creation; one tick within 5 s must set the flag.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.State().ReplyTimedOut; }, 5000));
    // The timer stops itself after that one tick, and the host reports it off as well.
    EXPECT_FALSE(w.TimerCom->isActive());
    EXPECT_FALSE(w.GetHost().TimerComEnabled());
}

TEST_F(MainWindowTest, TabMovesThroughTheControlsInOrder)
{
    AddFile("QP318_V0001.SFL", SmallFirmware({"Sample"}));
    TfrmMain& w = OpenShown();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.grdFileList->setFocus();
    // Tab goes from the grid through the buttons in this order and wraps back to the grid.
    const std::vector<QWidget*> order = {w.btnWRITE, w.btnClose, w.btnReload, w.btnBrowse, w.btnConfig, w.grdFileList};
    for (QWidget* expected : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected) << expected->objectName().toStdString();
    }
    // A disabled WRITE is passed over.
    w.btnWRITE->setEnabled(false);
    // Focus starts on the grid again, so the first Tab would have gone to WRITE.
    w.grdFileList->setFocus();
    QTest::keyClick(w.grdFileList, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.btnClose);
}

TEST_F(MainWindowTest, ActivatingTheDisabledWindowBringsTheOtherWindowForward)
{
    TfrmMain& w = OpenShown();
    // A dialog whose parent is the window stays enabled when the main window is switched off.
    QDialog progress(&w);  // the progress window of a write
    progress.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&progress));
    w.SetMainWindowEnabled(false);
    EXPECT_TRUE(progress.isEnabled());
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    // Activating the disabled window hands activation to the dialog within 2 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &progress; }, 2000));
}

TEST_F(MainWindowTest, CloseButtonClosesTheWindowButNotDuringAWrite)
{
    TfrmMain& w = OpenShown();
    w.SetMainWindowEnabled(false);
    // While the window is disabled, a close request leaves it open.
    w.close();  // the close box
    EXPECT_TRUE(w.isVisible());
    w.SetMainWindowEnabled(true);
    QTest::mouseClick(w.btnClose, Qt::LeftButton);
    // Once re-enabled, the Close button hides the window, and no box is asked on the way.
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(AskedBoxes().empty());
}

}  // namespace
}  // namespace ktrb
