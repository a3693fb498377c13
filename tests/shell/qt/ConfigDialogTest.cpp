// The port configuration dialog on Qt's offscreen platform: its layout and
// keys, the preselection, OK and Cancel; and the main window's Configure
// button over a fake sysfs, with the settings file and the port label.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "radio/WriteUi.h"
#include "shell/qt/ShellTestSupport.h"
#include "shell/qt/TfrmConfig.h"
#include "shell/qt/TfrmMain.h"
#include "shell/qt/U_Message.h"
#include "support/FakeSysfs.h"
#include "support/PortCases.h"
#include "support/ScratchDir.h"

namespace ktrb {
namespace {

using Entries = std::vector<std::string>;

// Builds a PortLister that overwrites whatever list it is given with a copy of these entries, so
// each dialog gets a fixed port list. The lambda captures the entries by value, so the lister
// stays usable after ListOf returns.
PortLister ListOf(Entries entries)
{
    return [entries](std::vector<std::string>& list) { list = entries; };
}

// The dialog over an owner window, shown modelessly so that the test can act on it.
class ConfigDialogTest : public ::testing::Test {
protected:
    // Each test gets the shared application and empty message-box hooks, then an owner window of
    // fixed size at a fixed place. The layout test's centring check relies on this geometry, and
    // the assertion ends the test if the window never becomes exposed.
    void SetUp() override
    {
        shelltest::App();
        ClearMessageBoxHooks();
        owner_ = std::make_unique<QWidget>();
        owner_->setFixedSize(617, 397);
        owner_->move(100, 60);
        owner_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(owner_.get()));
    }
    void TearDown() override
    {
        // The dialog goes before its owner because it was built over *owner_. The hooks are
        // cleared again so that answers queued by one test cannot reach the next.
        dialog_.reset();
        owner_.reset();
        ClearMessageBoxHooks();
    }

    // Drops any earlier dialog before its presenter is replaced, because that dialog still refers
    // to the old presenter. SelectedPortNo is seeded with the current port, so a cancel leaves
    // that value in place. The dialog is shown, exposed, activated and given a round of events so
    // that focus has settled before any key is sent. The returned reference holds only until the
    // next Open or TearDown.
    TfrmConfig& Open(Entries entries, std::int32_t comPortNo)
    {
        state_.ComPortNo = comPortNo;
        dialog_.reset();
        presenter_ = std::make_unique<ConfigPresenter>(state_, ListOf(std::move(entries)), boxes_);
        presenter_->SelectedPortNo = comPortNo;
        dialog_ = std::make_unique<TfrmConfig>(*owner_, *presenter_);
        dialog_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
        dialog_->activateWindow();
        QApplication::processEvents();
        return *dialog_;
    }

    // A key as a user presses it: to the focused control.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Falls back to the dialog itself when nothing has focus, so a key is never sent to a null
        // widget.
        QWidget* target = dialog_->focusWidget() != nullptr ? dialog_->focusWidget() : dialog_.get();
        QTest::keyClick(target, key, modifiers);
    }

    std::unique_ptr<QWidget> owner_;  // the main window
    // The lambda reads owner_ only when called, so it finds the window made in SetUp rather than
    // the null pointer owner_ holds while members are constructed.
    QtMessageBoxes boxes_{[this] { return owner_.get(); }};
    ProgramState state_;
    std::unique_ptr<ConfigPresenter> presenter_;  // the dialog's behaviour
    std::unique_ptr<TfrmConfig> dialog_;
};

TEST_F(ConfigDialogTest, LayoutFocusAndButtons)
{
    TfrmConfig& d = Open({"COM3", "COM12"}, 12);

    EXPECT_EQ(d.windowTitle(), "Configuration");
    EXPECT_EQ(d.size(), QSize(311, 139));
    // Equal minimum and maximum sizes mean the dialog cannot be resized.
    EXPECT_EQ(d.minimumSize(), d.maximumSize());
    EXPECT_TRUE(d.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(d.isModal());
    // Centred over the main window.
    EXPECT_EQ(d.geometry().center(), owner_->geometry().center());

    // Each entry names a widget, its expected rectangle as x, y, width and height, and, where
    // given, its text.
    shelltest::ExpectPlaces({
        {"Panel1", d.Panel1, {0, 0, 311, 139}, {}},
        {"Panel2", d.Panel2, {26, 26, 105, 21}, " Com &Port"},
        {"cmbCom", d.cmbCom, {138, 26, 145, 21}, {}},
        {"btnOk", d.btnOk, {130, 90, 75, 25}, "&Ok"},
        {"btnCancel", d.btnCancel, {210, 90, 75, 25}, "&Cancel"},
    });
    EXPECT_EQ(d.Panel2->text(), " Com &Port");
    EXPECT_EQ(d.Panel2->frameShadow(), QFrame::Sunken);
    EXPECT_FALSE(d.cmbCom->isEditable());
    EXPECT_EQ(d.font().pixelSize(), 11);

    // Focus on Ok; Tab goes Ok, Cancel, list, Ok.
    EXPECT_EQ(d.focusWidget(), d.btnOk);
    Press(Qt::Key_Tab);
    EXPECT_EQ(d.focusWidget(), d.btnCancel);
    Press(Qt::Key_Tab);
    EXPECT_EQ(d.focusWidget(), d.cmbCom);
    Press(Qt::Key_Tab);
    EXPECT_EQ(d.focusWidget(), d.btnOk);
}

TEST_F(ConfigDialogTest, PreselectsTheFirstEntryContainingThePortElseTheFirst)
{
    // Every case opens a fresh dialog over the same owner, and reject closes it before the next
    // Open replaces it.
    for (const test::PreselectCase& c : test::kPreselectCases) {
        TfrmConfig& d = Open(c.entries, c.comPortNo);
        EXPECT_EQ(d.cmbCom->count(), static_cast<int>(c.entries.size())) << c.comPortNo;
        EXPECT_EQ(d.cmbCom->currentIndex(), c.selected) << "ComPortNo " << c.comPortNo;
        d.reject();
    }
}

TEST_F(ConfigDialogTest, OkTakesThePortOfTheChosenEntry)
{
    for (const test::ChosenEntryCase& c : test::kChosenEntryCases) {
        TfrmConfig& d = Open(c.entries, 3);
        d.cmbCom->setCurrentIndex(c.choose);
        presenter_->SelectedPortNo = 7;  // what the caller put in; OK replaces it
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
        EXPECT_EQ(d.result(), QDialog::Accepted) << c.name;
        EXPECT_EQ(presenter_->SelectedPortNo, c.expected) << c.name;
    }
    // No message box was raised in any case, so every chosen entry yielded a port.
    EXPECT_TRUE(AskedBoxes().empty());
}

TEST_F(ConfigDialogTest, KeysOfTheDialog)
{
    // Enter right after opening confirms the preselected port.
    TfrmConfig& d = Open({"COM3", "COM12"}, 12);
    // Focus starts on Ok, so Return presses it and the preselected port 12 is taken.
    Press(Qt::Key_Return);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(presenter_->SelectedPortNo, 12);

    // Enter on the focused Cancel button cancels.
    TfrmConfig& d2 = Open({"COM3", "COM12"}, 12);
    Press(Qt::Key_Tab);
    // Key_Enter is the keypad key, unlike the Return used above; both act on the focused button.
    Press(Qt::Key_Enter);
    EXPECT_EQ(d2.result(), QDialog::Rejected);
    EXPECT_FALSE(d2.isVisible());

    // Alt+P, also with Shift or Ctrl, moves to the list; Esc cancels from anywhere.
    for (Qt::KeyboardModifiers extra : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier),
                                        Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        TfrmConfig& d3 = Open({"COM3", "COM12"}, 3);
        ASSERT_EQ(d3.focusWidget(), d3.btnOk);
        // The loop runs once with Alt alone, once with Alt and Shift, and once with Alt and Ctrl.
        Press(Qt::Key_P, Qt::AltModifier | extra);
        EXPECT_EQ(d3.focusWidget(), d3.cmbCom) << extra;
        EXPECT_TRUE(d3.isVisible());
        Press(Qt::Key_Escape);
        EXPECT_EQ(d3.result(), QDialog::Rejected);
        EXPECT_FALSE(d3.isVisible());
        // Cancelling keeps the seed of 3 that Open placed in SelectedPortNo.
        EXPECT_EQ(presenter_->SelectedPortNo, 3);
    }

    // Alt+P does nothing while the list is disabled; P alone does not move either.
    TfrmConfig& d4 = Open({"COM3", "COM12"}, 3);
    Press(Qt::Key_P);
    EXPECT_EQ(d4.focusWidget(), d4.btnOk);
    // With the list disabled, its Alt+P shortcut has nowhere to move focus.
    d4.cmbCom->setEnabled(false);
    Press(Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(d4.focusWidget(), d4.btnOk);
    EXPECT_TRUE(d4.isVisible());
}

TEST_F(ConfigDialogTest, CloseBoxIsCancel)
{
    TfrmConfig& d = Open({"COM3", "COM12"}, 3);
    d.cmbCom->setCurrentIndex(1);
    // close() takes the same path as the window's close box: the result is Rejected, and the port
    // stays 3 even though entry 1 was picked.
    d.close();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(presenter_->SelectedPortNo, 3);
}

TEST_F(ConfigDialogTest, OkOnAnEmptyListShowsTheErrorAndKeepsThePort)
{
    TfrmConfig& d = Open({}, 4);
    // Queues the answer for the error box that the Ok click raises on the empty list.
    SetNextAnswer(kResultOk);
    QTest::mouseClick(d.btnOk, Qt::LeftButton);

    ASSERT_EQ(AskedBoxes().size(), 1u);
    EXPECT_EQ(AskedBoxes()[0].message, "COM port Setting Error");
    EXPECT_EQ(AskedBoxes()[0].kind, kKindError);
    EXPECT_EQ(AskedBoxes()[0].buttons, kButtonsOk);
    EXPECT_EQ(AskedBoxes()[0].x, -1);  // centred on the screen
    // The dialog still ends Accepted, but with no entry to read, the seed of 4 is kept.
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(presenter_->SelectedPortNo, 4);
}

// --- The Configure button of the main window ---------------------------------

std::string FileText(const std::filesystem::path& file)
{
    // Reads the whole file byte for byte, so "+3" and "3" compare as different.
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The action Configure takes once the dialog is up. With the two fake ports, entry 0 is COM3 and
// entry 1 is COM33, as the seen_ checks confirm.
enum class Act { PickCom33AndOk, PickCom3AndOk, Cancel, Escape, CloseBox };

class ConfigureButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shelltest::App();
        ClearMessageBoxHooks();
        // The working directory moves into the scratch folder, so the window reads and writes
        // KTRB583.ini there.
        cwd_.emplace(dir_.Path());
        std::filesystem::create_directory(dir_.Path() / "dev");
        ::setenv("KTRB583_DEV_ROOT", (dir_.Path() / "dev").c_str(), 1);
        // "+3" reads as port 3; any write would leave "3" or another number.
        dir_.Write("KTRB583.ini", "+3");
    }
    void TearDown() override
    {
        // The window is destroyed before the fake roots it read are unset.
        window_.reset();
        ::unsetenv("KTRB583_SYSFS_ROOT");
        ::unsetenv("KTRB583_PROC_ROOT");
        ClearMessageBoxHooks();
    }

    // A sysfs with COM3 (ttyS2) and COM33 (an FTDI cable on ttyUSB0), or none.
    void FakePorts(bool any)
    {
        // The fake sysfs lives inside the scratch folder, so it is removed with it.
        sysfs_.emplace(dir_.Path() / "sys");
        if (any) {
            sysfs_->Legacy8250("ttyS2", "4");
            sysfs_->UsbSerial("ttyUSB0", "1-2", "ftdi_sio", "ftdi_sio");
        }
        ::setenv("KTRB583_SYSFS_ROOT", sysfs_->Root().c_str(), 1);
        ::setenv("KTRB583_PROC_ROOT", (dir_.Path() / "proc").c_str(), 1);  // no console of this machine
    }

    TfrmMain& OpenWindow()
    {
        MainWindowOptions options;
        options.dateFormat = DefaultDateTextFormat();
        // The probe callback answers false for every port number.
        options.probePort = [](std::int32_t) { return false; };
        window_ = std::make_unique<TfrmMain>(QStringList{}, std::move(options));
        window_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        // Confirms that the window read the seeded "+3" as port 3 before the test acts.
        EXPECT_EQ(window_->State().ComPortNo, 3);
        return *window_;
    }

    // Presses Configure; once the dialog is up, notes its list and acts.
    void Configure(Act act)
    {
        seen_.clear();
        // The callback is queued before the click, so it runs from the event loop of the modal
        // dialog the click opens, and finds that dialog as the active modal widget.
        QTimer::singleShot(0, [this, act] {
            auto* dialog = qobject_cast<TfrmConfig*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            for (int i = 0; i < dialog->cmbCom->count(); ++i)
                seen_.push_back(dialog->cmbCom->itemText(i).toStdString());
            // An empty list reports index -1 here.
            selectedAtOpen_ = dialog->cmbCom->currentIndex();
            switch (act) {
                case Act::PickCom33AndOk:
                case Act::PickCom3AndOk:
                    dialog->cmbCom->setCurrentIndex(act == Act::PickCom33AndOk ? 1 : 0);
                    QTest::mouseClick(dialog->btnOk, Qt::LeftButton);
                    break;
                case Act::Cancel:
                    dialog->cmbCom->setCurrentIndex(1);
                    QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
                    break;
                case Act::Escape:
                    dialog->cmbCom->setCurrentIndex(1);
                    QTest::keyClick(dialog->focusWidget(), Qt::Key_Escape);
                    break;
                case Act::CloseBox:
                    dialog->cmbCom->setCurrentIndex(1);
                    dialog->close();
                    break;
            }
        });
        QTest::mouseClick(window_->btnConfig, Qt::LeftButton);
    }

    test::ScratchDir dir_;
    // Declared after dir_, so it is destroyed first: the working directory is restored before the
    // scratch folder is removed.
    std::optional<test::WorkingDirectory> cwd_;
    std::optional<ktrb::test::FakeSysfs> sysfs_;
    std::unique_ptr<TfrmMain> window_;
    Entries seen_;
    // -2 shows that the callback never ran, which differs from the -1 of an empty list.
    int selectedAtOpen_ = -2;
};

TEST_F(ConfigureButtonTest, OkOnAnotherPortWritesTheFileAndTheLabel)
{
    FakePorts(true);
    TfrmMain& w = OpenWindow();
    Configure(Act::PickCom33AndOk);

    ASSERT_EQ(seen_.size(), 2u);
    // The trailing space separates the COM3 entry from COM33, whose text also begins with "COM3".
    EXPECT_EQ(seen_[0].rfind("COM3 ", 0), 0u) << seen_[0];
    EXPECT_EQ(seen_[1].rfind("COM33 ", 0), 0u) << seen_[1];
    EXPECT_EQ(selectedAtOpen_, 0);
    EXPECT_EQ(w.State().ComPortNo, 33);
    // The file now holds "33", so the seeded "+3" was overwritten.
    EXPECT_EQ(FileText(dir_.Path() / "KTRB583.ini"), "33");
    EXPECT_EQ(w.Label3->text(), "COM Port:COM33");
    EXPECT_TRUE(w.MainWindowEnabled());
}

TEST_F(ConfigureButtonTest, NoChangeWritesNothing)
{
    const Act acts[] = {Act::PickCom3AndOk, Act::Cancel, Act::Escape, Act::CloseBox};
    FakePorts(true);
    TfrmMain& w = OpenWindow();
    for (Act act : acts) {
        Configure(act);
        EXPECT_EQ(w.State().ComPortNo, 3) << static_cast<int>(act);
        // Even re-choosing COM3 and pressing OK leaves "+3" in place, because the port did not
        // change.
        EXPECT_EQ(FileText(dir_.Path() / "KTRB583.ini"), "+3") << static_cast<int>(act);
        EXPECT_EQ(w.Label3->text(), "COM Port:COM3") << static_cast<int>(act);
    }
    EXPECT_TRUE(AskedBoxes().empty());
}

TEST_F(ConfigureButtonTest, NoPortsShowsTheErrorAndChangesNothing)
{
    FakePorts(false);
    TfrmMain& w = OpenWindow();
    SetNextAnswer(kResultOk);
    // With no ports the list is empty, so setCurrentIndex(0) selects nothing and Ok raises the
    // error box answered by SetNextAnswer.
    Configure(Act::PickCom3AndOk);  // OK with nothing selected

    EXPECT_TRUE(seen_.empty());
    EXPECT_EQ(selectedAtOpen_, -1);
    ASSERT_EQ(AskedBoxes().size(), 1u);
    EXPECT_EQ(AskedBoxes()[0].message, "COM port Setting Error");
    EXPECT_EQ(w.State().ComPortNo, 3);
    EXPECT_EQ(FileText(dir_.Path() / "KTRB583.ini"), "+3");
    EXPECT_EQ(w.Label3->text(), "COM Port:COM3");
}

}  // namespace
}  // namespace ktrb
