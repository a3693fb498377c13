// The write from the main window on a real X display (Xvfb, through CTest's
// xvfb-run), against the simulated radio on a pty behind COM33, with each
// box and the progress window ended by a real mouse click (xdotool: the X
// server moves the pointer and clicks, as a person does). When the window
// under the pointer changes, the system may report the pointer again over
// the main window; what the write leaves in Label1 must stay. With
// KTRB_SHOTS set to a folder, each box is photographed before and after its
// click (qt-*.png).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include "radio/WriteFirmware.h"
#include "shell/qt/ShellTestSupport.h"
#include "shell/qt/TfrmMain.h"
#include "shell/qt/TfrmMsg.h"
#include "shell/qt/U_Message.h"
#include "sim/posix/SimulatedRadio.h"
#include "support/Firmware.h"
#include "support/ScratchDir.h"

namespace ktrb {
namespace {

constexpr std::uint32_t kImageBytes = 16 * 1024;  // 128 blocks: a few seconds at the line's pace
const QPoint kMainWindowAt{60, 40};

// The whole screen into KTRB_SHOTS/NAME, when KTRB_SHOTS names a folder.
void Shoot(const char* name)
{
    const char* folder = std::getenv("KTRB_SHOTS");
    if (folder == nullptr || QGuiApplication::primaryScreen() == nullptr) return;
    QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(folder) + "/" + name);
}

// A click of the real mouse at the middle of a widget.
void ClickWithTheMouse(const QWidget& widget)
{
    const QPoint at = widget.mapToGlobal(widget.rect().center());
    QProcess::startDetached("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

class RealMouseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shelltest::App();
        if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display (CTest runs it on Xvfb)";
        ClearMessageBoxHooks();
        cwd_.emplace(dir_.Path());
        std::filesystem::create_directory(dir_.Path() / "dev");
        ::setenv("KTRB583_DEV_ROOT", (dir_.Path() / "dev").c_str(), 1);
        dir_.Write("KTRB583.ini", "33");  // COM33: ttyUSB0 under the device root
        firmware_ = test::MakeFirmware(kImageBytes, 9);
        dir_.Write("QP318_V0001.SFL", firmware_.text);
    }
    void TearDown() override
    {
        window_.reset();
        radio_.reset();
        ClearMessageBoxHooks();
    }

    TfrmMain& Open(sim::SimOptions options)
    {
        options.lineRate = true;
        radio_ = std::make_unique<sim::SimulatedRadio>(options);
        std::string error;
        EXPECT_TRUE(radio_->Start((dir_.Path() / "dev" / "ttyUSB0").string(), error)) << error;
        MainWindowOptions windowOptions;
        windowOptions.dateFormat = DefaultDateTextFormat();
        windowOptions.probePort = [](std::int32_t) { return false; };
        windowOptions.listPorts = [](std::vector<std::string>& list) {
            list = {"COM33   (VMQ-42)", "COM65   (VMQ-40)"};
        };
        window_ = std::make_unique<TfrmMain>(QStringList{}, std::move(windowOptions));
        window_->move(kMainWindowAt);
        window_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        return *window_;
    }

    // WRITE, clicked with the mouse; returns when the write has ended and
    // the system has had its time to report the pointer where it rests.
    void WriteAndSettle(const std::function<void()>& eachDispatch = {})
    {
        bool started = false;
        QTimer watch;
        watch.setInterval(0);
        watch.callOnTimeout([&] {
            if (!window_->MainWindowEnabled()) started = true;
            if (eachDispatch) eachDispatch();
        });
        watch.start();
        ClickWithTheMouse(*window_->btnWRITE);
        // The write runs inside the click's handler; it has ended when the window takes input again.
        EXPECT_TRUE(QTest::qWaitFor([&] { return started && window_->MainWindowEnabled(); }, 120000));
        watch.stop();
        QTest::qWait(700);  // the moves and crossings that follow a closed window
    }

    // The next box is answered by a click of the mouse on its button with
    // this caption; `shot` names its pictures.
    void ClickInNextBox(const char* caption, const char* shot)
    {
        SetNextBoxAction([caption, shot](QMessageBox& box) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&box));
            QTest::qWait(200);  // painted
            Shoot((std::string(shot) + ".png").c_str());
            ClickWithTheMouse(*shelltest::ButtonWithCaption(box, caption));
        });
    }

    test::ScratchDir dir_;
    std::optional<test::WorkingDirectory> cwd_;
    test::Firmware firmware_;
    std::unique_ptr<sim::SimulatedRadio> radio_;
    std::unique_ptr<TfrmMain> window_;
};

TEST_F(RealMouseTest, OkClickedInTheOkBoxKeepsTheSumsAndInstructions)
{
    TfrmMain& w = Open({});
    ClickInNextBox("OK", "qt-ok");
    WriteAndSettle();
    Shoot("qt-ok-after.png");
    ASSERT_EQ(AskedBoxes().size(), 1u);
    EXPECT_EQ(w.Instruction(), w.State().PcSumText + w.State().ChipSumText + kTextCompleted);
}

TEST_F(RealMouseTest, CancelClickedInTheProblemBoxKeepsTheFailureInstructions)
{
    sim::SimOptions options;
    options.nakBlock = 3;
    TfrmMain& w = Open(options);
    ClickInNextBox("キャンセル", "qt-problem");
    WriteAndSettle();
    Shoot("qt-problem-after.png");
    ASSERT_EQ(AskedBoxes().size(), 1u);
    EXPECT_EQ(AskedBoxes()[0].message, kTextProblemOnPort);
    EXPECT_EQ(w.Instruction(), kTextFailed);
}

TEST_F(RealMouseTest, CancelClickedInTheProgressWindowKeepsWriteItAgain)
{
    TfrmMain& w = Open({});
    bool clicked = false;
    WriteAndSettle([&] {
        if (!clicked && frmMsg != nullptr && w.ProgressBar->isVisible() && w.ProgressBar->value() >= 3) {
            clicked = true;
            Shoot("qt-writing.png");
            ClickWithTheMouse(*frmMsg->btnWCancel);
        }
    });
    Shoot("qt-cancelled.png");
    ASSERT_TRUE(clicked);
    EXPECT_TRUE(AskedBoxes().empty());
    EXPECT_EQ(w.Instruction(), kTextCancelledUnfinished);
}

// Alt+P, pressed on the keyboard in the configuration dialog, moves to the
// port list, whose Down then moves the choice.
TEST_F(RealMouseTest, AltPInTheConfigurationDialogMovesToThePortList)
{
    TfrmMain& w = Open({});
    bool listFocused = false;
    int before = -1, after = -1;
    QTimer::singleShot(0, [&] {
        QDialog* dialog = nullptr;
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return (dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())); }));
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        auto* list = dialog->findChild<QComboBox*>();
        before = list->currentIndex();
        QProcess::execute("xdotool", {"key", "alt+p"});
        (void)QTest::qWaitFor([&] { return dialog->focusWidget() == list; }, 3000);  // checked below
        listFocused = dialog->focusWidget() == list;
        QProcess::execute("xdotool", {"key", "Down"});
        QTest::qWait(300);
        after = list->currentIndex();
        Shoot("qt-config-alt-p.png");
        QProcess::execute("xdotool", {"key", "Escape"});
    });
    w.Presenter().btnConfigClick();  // COM33, the port in use, is chosen when it opens
    EXPECT_TRUE(listFocused);
    EXPECT_EQ(before, 0);
    EXPECT_EQ(after, 1);
}

}  // namespace
}  // namespace ktrb
