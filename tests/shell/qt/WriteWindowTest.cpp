// The write from the main window, on Qt's offscreen platform, against the
// simulated radio on a pty behind COM33: what the window shows of it (the
// progress window as drawn, the lamp, the bar, the box on the screen), the
// close box refused while writing, and Cancel pressed in every kind of pause
// and wait with the window's own host. The write's scenarios (retries, the
// boxes' answers, a bad file) are the presenter's (tests/app).
#include <gtest/gtest.h>

#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>

#include "radio/WriteFirmware.h"
#include "serial/TCRsDrv.h"
#include "shell/qt/GuiHost.h"
#include "shell/qt/ShellTestSupport.h"
#include "shell/qt/TfrmMain.h"
#include "shell/qt/TfrmMsg.h"
#include "shell/qt/U_Message.h"
#include "sim/posix/SimulatedRadio.h"
#include "support/Firmware.h"
#include "support/ScratchDir.h"
#include "support/SentLog.h"
#include "support/WriteRig.h"

namespace ktrb {
namespace {

using test::ScratchDir;
using test::WorkingDirectory;

constexpr std::uint32_t kImageBytes = 8 * 1024;  // 64 blocks: quick, yet long enough to watch
constexpr const char* kFileName = "QP318_V0001.SFL";
const QPoint kMainWindowAt{60, 40};

// What the main window and the progress window show at one moment.
struct Look {
    int lamp = 0;  // the visible lamp's code, 0 when none or several
    std::string instruction;
    bool mainEnabled = true;
    bool progressWindowShown = false;
    QPoint progressWindowAt;
    bool barShown = false;
    int barMaximum = 0;
    int barValue = 0;
};

Look LookNow()
{
    Look look;
    TfrmMain& w = *frmMain;
    const bool red = w.imgRed->isVisibleTo(&w), green = w.imgGreen->isVisibleTo(&w),
               yellow = w.imgYellow->isVisibleTo(&w);
    look.lamp = (red + green + yellow != 1) ? 0 : red ? LampBusy : green ? LampReady : LampFailed;
    look.instruction = w.Instruction();
    look.mainEnabled = w.MainWindowEnabled();
    look.progressWindowShown = frmMsg != nullptr && frmMsg->isVisible();
    if (look.progressWindowShown) look.progressWindowAt = frmMsg->pos();
    look.barShown = w.ProgressBar->isVisibleTo(&w);
    look.barMaximum = w.ProgressBar->maximum();
    look.barValue = w.ProgressBar->value();
    return look;
}

class WriteWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shelltest::App();
        ClearMessageBoxHooks();
        cwd_.emplace(dir_.Path());
        std::filesystem::create_directory(dir_.Path() / "dev");
        ::setenv("KTRB583_DEV_ROOT", (dir_.Path() / "dev").c_str(), 1);
        dir_.Write("KTRB583.ini", "33");  // COM33: ttyUSB0 under the device root
        firmware_ = test::MakeFirmware(kImageBytes, 5);
        dir_.Write(kFileName, firmware_.text);
    }
    void TearDown() override
    {
        watch_.stop();
        window_.reset();
        radio_.reset();
        ClearMessageBoxHooks();
    }

    void StartRadio(sim::SimOptions options = {})
    {
        radio_ = std::make_unique<sim::SimulatedRadio>(options);
        std::string error;
        ASSERT_TRUE(radio_->Start((dir_.Path() / "dev" / "ttyUSB0").string(), error)) << error;
    }

    TfrmMain& OpenWindow()
    {
        MainWindowOptions options;
        options.dateFormat = DefaultDateTextFormat();
        options.probePort = [](std::int32_t) { return false; };
        options.lineTrace = &sent_;
        window_ = std::make_unique<TfrmMain>(QStringList{}, std::move(options));
        window_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        window_->move(kMainWindowAt);
        QCoreApplication::processEvents();
        EXPECT_EQ(window_->State().ComPortNo, 33);
        EXPECT_TRUE(window_->btnWRITE->isEnabled());
        return *window_;
    }

    // Presses WRITE and returns when the write has ended. While it runs,
    // every dispatch of events samples the windows, and `during` may act.
    void Write(std::function<void(const Look&)> during = {})
    {
        looks_.clear();
        watch_.setInterval(0);
        watch_.callOnTimeout([this, during] {
            looks_.push_back(LookNow());
            if (during) during(looks_.back());
        });
        watch_.start();
        QTest::mouseClick(window_->btnWRITE, Qt::LeftButton);
        watch_.stop();
        watch_.disconnect();
    }

    // Answers the next box once it is on screen: notes how things look and
    // where the box is, then presses the button with this caption (nullptr:
    // closes it from its title bar).
    void AnswerNextBox(const char* caption)
    {
        SetNextBoxAction([this, caption](QMessageBox& box) {
            boxLooks_.push_back(LookNow());
            boxPlaces_.push_back(box.pos());
            if (caption == nullptr)
                box.close();
            else
                shelltest::ButtonWithCaption(box, caption)->click();
        });
    }

    bool PortIsFree() const
    {
        TCRsDrv probe;
        const bool opened = probe.Open("COM33") == 0;
        probe.Close();
        return opened;
    }

    // The lamps seen during the write, in order, each change once.
    std::vector<int> LampSequence() const
    {
        std::vector<int> lamps;
        for (const Look& look : looks_)
            if (lamps.empty() || lamps.back() != look.lamp) lamps.push_back(look.lamp);
        return lamps;
    }

    void ExpectIdleAfterWrite(const TfrmMain& w, int lamp = LampReady) const
    {
        EXPECT_TRUE(w.MainWindowEnabled());
        EXPECT_EQ(LookNow().lamp, lamp);
        EXPECT_EQ(frmMsg, nullptr);
        EXPECT_FALSE(w.ProgressBar->isVisibleTo(&w));
        EXPECT_TRUE(PortIsFree());
    }

    ScratchDir dir_;
    std::optional<WorkingDirectory> cwd_;
    test::Firmware firmware_;
    std::unique_ptr<sim::SimulatedRadio> radio_;
    std::unique_ptr<TfrmMain> window_;
    test::SentLog sent_;  // what the window's writes sent
    QTimer watch_;
    std::vector<Look> looks_;
    std::vector<Look> boxLooks_;
    std::vector<QPoint> boxPlaces_;
};

// The radio takes the line's time for every block (35 ms at 38400 bit/s), so
// that the write waits, and dispatches events, at every block however fast
// the machine is.
sim::SimOptions AtTheLineRate()
{
    sim::SimOptions options;
    options.lineRate = true;
    return options;
}

TEST_F(WriteWindowTest, GoodWriteShowsProgressThenSumsAndOkBox)
{
    StartRadio(AtTheLineRate());
    TfrmMain& w = OpenWindow();
    AnswerNextBox("OK");

    // The progress window as it first shows.
    std::optional<QRect> msgGeometry;
    QString msgCaption, msgLabel, msgButton;
    QRect msgLabelPlace, msgButtonPlace;
    Qt::WindowFlags msgFlags;
    std::optional<QColor> redLampShows;  // the lamp as drawn while the window is disabled
    Write([&](const Look& look) {
        if (look.lamp == LampBusy && !redLampShows) redLampShows = w.imgRed->grab().toImage().pixelColor(8, 8);
        if (frmMsg == nullptr || msgGeometry) return;
        msgGeometry = QRect(frmMsg->pos(), frmMsg->size());
        msgCaption = frmMsg->windowTitle();
        msgFlags = frmMsg->windowFlags();
        msgLabel = frmMsg->Label1->text();
        msgLabelPlace = frmMsg->Label1->geometry();
        msgButton = frmMsg->btnWCancel->text();
        msgButtonPlace = frmMsg->btnWCancel->geometry();
    });

    // The radio holds the image, and both sums are shown with the closing steps.
    EXPECT_EQ(radio_->Flash(), firmware_.image);
    EXPECT_EQ(w.Instruction(), test::SumsText(firmware_.sum, firmware_.sum) + kTextCompleted);
    ExpectIdleAfterWrite(w);

    // During the attempt: red lamp, "Now writing...", the window disabled,
    // the progress window at left + 150, top + 150 and the bar counting blocks.
    // (Events are dispatched while the "Ok ?" box is open, too.)
    EXPECT_EQ(LampSequence(), (std::vector<int>{LampBusy, LampReady}));
    std::set<int> positions;
    for (const Look& look : looks_) {
        EXPECT_FALSE(look.mainEnabled);
        if (look.lamp != LampBusy) continue;
        EXPECT_EQ(look.instruction, kTextNowWriting);
        EXPECT_TRUE(look.progressWindowShown);
        EXPECT_EQ(look.progressWindowAt, kMainWindowAt + QPoint(150, 150));
        if (look.barShown) {
            EXPECT_EQ(look.barMaximum, firmware_.lastBlock);
            positions.insert(look.barValue);
        }
    }
    // Events are dispatched while each block's answer comes: the bar is
    // seen at several positions, not only at its start and end.
    EXPECT_GE(positions.size(), 4u);
    EXPECT_TRUE(w.ProgressBar->styleSheet().contains("107, 194, 46"));
    ASSERT_TRUE(redLampShows);
    EXPECT_GT(redLampShows->red(), 2 * redLampShows->green()) << redLampShows->name().toStdString();

    ASSERT_TRUE(msgGeometry);
    EXPECT_EQ(msgGeometry->size(), QSize(186, 104));
    EXPECT_EQ(msgCaption, "KTRB583");
    EXPECT_TRUE(msgFlags & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(msgFlags & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                             Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(msgLabel, "Now writing...");
    EXPECT_EQ(msgLabelPlace, QRect(14, 24, 158, 17));
    EXPECT_EQ(msgButton, "Cancel");
    EXPECT_EQ(msgButtonPlace, QRect(56, 56, 75, 25));

    // The "Ok ?" box at left + 250, top + 150, over the green lamp and the sums,
    // the progress window hidden and the main window still disabled.
    ASSERT_EQ(AskedBoxes().size(), 1u);
    EXPECT_EQ(AskedBoxes()[0].message, "Ok ?");
    EXPECT_EQ(AskedBoxes()[0].kind, kKindConfirmation);
    EXPECT_EQ(AskedBoxes()[0].buttons, kButtonsOk);
    EXPECT_EQ(boxPlaces_.at(0), kMainWindowAt + QPoint(250, 150));
    const Look& confirming = boxLooks_.at(0);
    EXPECT_EQ(confirming.lamp, LampReady);
    EXPECT_EQ(confirming.instruction, w.Instruction());
    EXPECT_FALSE(confirming.mainEnabled);
    EXPECT_FALSE(confirming.progressWindowShown);
    EXPECT_FALSE(confirming.barShown);
}

TEST_F(WriteWindowTest, CloseBoxIsRefusedWhileWriting)
{
    StartRadio();
    TfrmMain& w = OpenWindow();
    AnswerNextBox("OK");
    bool refused = false;
    Write([&](const Look& look) {
        if (!refused && look.lamp == LampBusy) {
            refused = !w.close();  // the close box, while the write runs
        }
    });
    EXPECT_TRUE(refused) << looks_.size();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(radio_->Flash(), firmware_.image);
    EXPECT_TRUE(w.close());
}

// Cancel pressed in each pause and each kind of wait of a write, with the
// window's own host: nothing is sent after the press (by the radio's log),
// the write ends at once with the window usable and the port free, quietly
// before the first block and with the yellow lamp after it.
struct CancelPoint {
    const char* name;
    std::function<void(sim::SimOptions&)> radio;
    // True at the dispatch of events where Cancel is pressed.
    std::function<bool(const test::SentLog& sent, const GuiHost& host)> now;
    const char* instruction;  // Label1 afterwards
};

void PrintTo(const CancelPoint& p, std::ostream* os) { *os << p.name; }

constexpr int kReopenPause = 50;     // before the link is opened at another rate
constexpr int kPauseBefore40 = 500;  // before each wait for the answer to 0x40
const std::vector<std::uint8_t> kSumCommand{0x4B};

const CancelPoint kCancelPoints[] = {
    {"SyncTryPause", [](auto& o) { o.silent = true; },
     [](const test::SentLog& sent, const GuiHost&) { return sent.bytes == 0; }, kTextNowWriting},
    {"SyncAnswerWait", [](auto& o) { o.silent = true; },
     [](const test::SentLog& sent, const GuiHost& host) { return sent.bytes == 1 && host.PauseUnderway() == 0; },
     kTextNowWriting},
    // Twenty unanswered tries at 9600 bit/s first: about ten seconds.
    {"PassSwitchPause", [](auto& o) { o.syncRates = {4800}; },
     [](const test::SentLog&, const GuiHost& host) { return host.PauseUnderway() == kReopenPause; }, kTextNowWriting},
    {"ConfirmBitRatePause", [](auto&) {},
     [](const test::SentLog&, const GuiHost& host) { return host.PauseUnderway() == kReopenPause; }, kTextNowWriting},
    {"Exchange40Pause", [](auto&) {},
     [](const test::SentLog&, const GuiHost& host) { return host.PauseUnderway() == kPauseBefore40; }, kTextNowWriting},
    {"BlockWait", [](auto& o) { o.lineRate = true; },
     [](const test::SentLog& sent, const GuiHost& host) { return sent.blocks >= 3 && host.PauseUnderway() == 0; },
     kTextCancelledUnfinished},
    {"SumReadBack", [](auto& o) { o.loseReply = 0x4B; },
     [](const test::SentLog& sent, const GuiHost&) { return sent.last == kSumCommand; }, kTextCancelledUnchecked},
};

class CancelInTheWindow : public WriteWindowTest, public ::testing::WithParamInterface<CancelPoint> {};

TEST_P(CancelInTheWindow, NothingIsSentAfterThePressAndTheWindowIsFreed)
{
    sim::SimOptions options;
    GetParam().radio(options);
    StartRadio(options);
    TfrmMain& w = OpenWindow();
    // A write that goes on after the press meets a box: answered, so that it ends.
    SetNextAnswer(kResultCancel);
    SetNextAnswer(kResultCancel);
    long sentAtPress = -1;
    Write([&](const Look&) {
        if (sentAtPress < 0 && frmMsg != nullptr && GetParam().now(sent_, w.GetHost())) {
            sentAtPress = sent_.bytes;
            QTest::mouseClick(frmMsg->btnWCancel, Qt::LeftButton);
        }
    });

    ASSERT_GE(sentAtPress, 0) << "never pressed";
    EXPECT_EQ(sent_.bytes, sentAtPress);
    EXPECT_EQ(test::RadioHeard(*radio_, sent_.bytes), sentAtPress);
    EXPECT_TRUE(AskedBoxes().empty());
    EXPECT_EQ(w.Instruction(), GetParam().instruction);
    ExpectIdleAfterWrite(w, GetParam().instruction == kTextNowWriting ? LampReady : LampFailed);
}

INSTANTIATE_TEST_SUITE_P(Points, CancelInTheWindow, ::testing::ValuesIn(kCancelPoints),
                         [](const ::testing::TestParamInfo<CancelPoint>& p) { return std::string(p.param.name); });

// The write's longer pauses (half a second before each 0x40 wait) keep the
// window served: events are dispatched during them, a short pause is a
// plain sleep.
TEST(GuiHostTest, LongPauseDispatchesEventsShortOneDoesNot)
{
    shelltest::App();
    QTimer timer;
    GuiHost host(timer);
    for (const auto& [pause, dispatched] : {std::pair{200, true}, std::pair{GuiHost::kSleepSliceMs, false}}) {
        bool fired = false;
        QTimer::singleShot(0, [&] { fired = true; });
        host.Sleep(pause);
        EXPECT_EQ(fired, dispatched) << pause;
        QCoreApplication::processEvents();
        EXPECT_TRUE(fired);
    }
}

}  // namespace
}  // namespace ktrb
