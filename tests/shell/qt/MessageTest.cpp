// The message helpers on real QMessageBoxes (offscreen): results of Enter,
// Escape, the buttons and the close box; captions, icons, button order,
// placement; and the test hook that answers boxes unseen.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include <functional>

#include "radio/WriteUi.h"
#include "shell/qt/ShellTestSupport.h"
#include "shell/qt/U_Message.h"

namespace ktrb {
namespace {

using shelltest::ButtonCaptionsLeftToRight;
using shelltest::ButtonWithCaption;
using shelltest::PressKey;

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Creates the process's one QApplication on first use, which every QMessageBox needs;
        // later calls return the same one.
        shelltest::App();
        // Hooks are cleared before and after each test, so a queued action or answer left by one
        // test never reaches a box in the next.
        ClearMessageBoxHooks();
    }
    void TearDown() override { ClearMessageBoxHooks(); }

    // Shows a box for real, lets `action` act on it once it is up, returns the result.
    int AskAndAct(std::uint16_t buttons, std::function<void(QMessageBox&)> action)
    {
        // The action is queued before asking, since the box is built and run inside AskUser. It
        // waits until the box is exposed, so keys and clicks reach a visible window.
        SetNextBoxAction([action = std::move(action)](QMessageBox& box) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&box));
            action(box);
        });
        // Every case uses the error kind with the same text; only the buttons and the action vary.
        return AskUser(nullptr, "Problem on COM port", kKindError, buttons);
    }
};

TEST_F(MessageBoxTest, ResultsOfKeysButtonsAndCloseBox)
{
    struct Case {
        const char* what;
        std::uint16_t buttons;
        std::function<void(QMessageBox&)> action;
        int result;
    };
    // Builds an action that presses key k on the box's focused control, as a user would.
    const auto key = [](Qt::Key k) { return [k](QMessageBox& box) { PressKey(box, k); }; };
    // Finds the button by its exact shown caption. ASSERT_NE inside this void lambda ends only the
    // action, not the test.
    const auto click = [](const char* caption) {
        return [caption](QMessageBox& box) {
            QPushButton* button = ButtonWithCaption(box, caption);
            ASSERT_NE(button, nullptr) << caption;
            QTest::mouseClick(button, Qt::LeftButton);
        };
    };
    // Closing the window counts as Cancel even when OK is the only button, while Escape with OK
    // alone gives OK.
    const auto closeBox = [](QMessageBox& box) { box.close(); };
    // Button bits follow the bit order checked in the next test. For example, 0x3 sets bits 0 and
    // 1, giving Yes and No, and 0x30 sets bits 4 and 5, giving Abort and Retry. Enter picks Yes or
    // Retry; Escape picks No.
    const Case cases[] = {
        {"OK alone: Enter", kButtonsOk, key(Qt::Key_Return), kResultOk},
        {"OK alone: keypad Enter", kButtonsOk, key(Qt::Key_Enter), kResultOk},
        {"OK alone: Escape", kButtonsOk, key(Qt::Key_Escape), kResultOk},
        {"OK alone: click OK", kButtonsOk, click("OK"), kResultOk},
        {"OK alone: close box", kButtonsOk, closeBox, kResultCancel},
        {"OK, Cancel: Enter", kButtonsOkCancel, key(Qt::Key_Return), kResultOk},
        {"OK, Cancel: Escape", kButtonsOkCancel, key(Qt::Key_Escape), kResultCancel},
        {"OK, Cancel: click OK", kButtonsOkCancel, click("OK"), kResultOk},
        {"OK, Cancel: click Cancel", kButtonsOkCancel, click("キャンセル"), kResultCancel},
        {"OK, Cancel: close box", kButtonsOkCancel, closeBox, kResultCancel},
        {"Yes, No: Enter", 0x3, key(Qt::Key_Return), kResultYes},
        {"Yes, No: Escape", 0x3, key(Qt::Key_Escape), kResultNo},
        {"Abort, Retry: Enter", 0x30, key(Qt::Key_Return), kResultRetry},
        {"Abort, Retry: close box", 0x30, closeBox, kResultCancel},
    };
    // EXPECT rather than ASSERT, so every case runs and a failure names its case.
    for (const Case& c : cases) EXPECT_EQ(AskAndAct(c.buttons, c.action), c.result) << c.what;
}

TEST_F(MessageBoxTest, CaptionIconAndButtonsInBitOrder)
{
    struct Case {
        std::uint8_t kind;
        std::uint16_t buttons;
        const char* caption;
        QMessageBox::Icon icon;
        std::vector<std::string> captions;
    };
    // 0x3FF sets all ten bits, and the ten captions are expected left to right in that bit order.
    const Case cases[] = {
        {kKindWarning, kButtonsOk, "警告", QMessageBox::Warning, {"OK"}},
        {kKindError, kButtonsOkCancel, "エラー", QMessageBox::Critical, {"OK", "キャンセル"}},
        {kKindInformation, kButtonsOk, "情報", QMessageBox::Information, {"OK"}},
        {kKindConfirmation, kButtonsOk, "確認", QMessageBox::Question, {"OK"}},
        {kKindCustom, kButtonsOkCancel, kApplicationTitle, QMessageBox::NoIcon, {"OK", "キャンセル"}},
        // Every role at once: still left to right in bit order.
        {kKindConfirmation,
         0x3FF,
         "確認",
         QMessageBox::Question,
         {"&Yes", "&No", "OK", "キャンセル", "&Abort", "&Retry", "&Ignore", "&All", "N&o to All", "Yes to &All"}},
    };
    for (const Case& c : cases) {
        QString caption;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        std::vector<std::string> captions;
        // Reads everything while the box is up, then closes it so AskUser returns.
        SetNextBoxAction([&](QMessageBox& box) {
            caption = box.windowTitle();
            text = box.text();
            icon = box.icon();
            captions = ButtonCaptionsLeftToRight(box);
            box.close();
        });
        // The message carries a CRLF; the expected text shows the CR dropped and the LF kept.
        AskUser(nullptr, "Ok ?\r\nsecond line", c.kind, c.buttons);
        EXPECT_EQ(caption.toStdString(), c.caption);
        EXPECT_EQ(text, "Ok ?\nsecond line");
        EXPECT_EQ(icon, c.icon) << c.caption;
        EXPECT_EQ(captions, c.captions) << c.caption;
    }
}

TEST_F(MessageBoxTest, PlacementCentredOrAtEachGivenCoordinate)
{
    // Centring is measured against the primary screen's geometry, including its offset.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct Case {
        const char* what;
        std::int32_t x, y;
        bool centreX, centreY;
    };
    const Case cases[] = {
        {"both given", 250, 150, false, false},
        {"x negative: centred across", -1, 150, true, false},
        {"y negative: centred down", 120, -5, false, true},
        {"both negative: centred", -1, -1, true, true},
        {"zero is a position", 0, 0, false, false},
    };
    for (const Case& c : cases) {
        QRect frame;
        SetNextBoxAction([&](QMessageBox& box) {
            frame = box.frameGeometry();
            box.close();
        });
        AskUserAt(nullptr, "Ok ?", kKindConfirmation, kButtonsOk, c.x, c.y);
        // The centred position comes from the measured frame size. For example, a screen 1024 wide
        // at x 0 with a frame 300 wide gives 0 + (1024 - 300) / 2 = 362.
        const int centredX = screen.x() + (screen.width() - frame.width()) / 2;
        const int centredY = screen.y() + (screen.height() - frame.height()) / 2;
        // A negative coordinate centres that axis alone; 0 is kept as a real position.
        EXPECT_EQ(frame.x(), c.centreX ? centredX : c.x) << c.what;
        EXPECT_EQ(frame.y(), c.centreY ? centredY : c.y) << c.what;
    }

    QRect frame;
    SetNextBoxAction([&](QMessageBox& box) {
        frame = box.frameGeometry();
        box.close();
    });
    // Without coordinates the box is centred. A tolerance of 1 allows for integer rounding in
    // QRect::center.
    AskUser(nullptr, "COM port Setting Error", kKindError, kButtonsOk);
    EXPECT_LE(std::abs(frame.center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(frame.center().y() - screen.center().y()), 1);
}

// A box is modal over the window its caller names, whichever that is.
TEST_F(MessageBoxTest, TheBoxBelongsToTheOwnerItIsGiven)
{
    QWidget owner;
    owner.show();
    // The owner must be shown and exposed before it can act as a parent.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    QtMessageBoxes boxes([&owner] { return &owner; });
    QWidget* parent = nullptr;
    const auto note = [&parent](QMessageBox& box) {
        parent = box.parentWidget();
        box.close();
    };
    // An action serves only the next box, so it is queued again before each call.
    SetNextBoxAction(note);
    boxes.AskUserAt("Ok ?", kKindConfirmation, kButtonsOk, 250, 150);
    EXPECT_EQ(parent, &owner);
    SetNextBoxAction(note);
    boxes.ShowErrorBox("File not found");
    EXPECT_EQ(parent, &owner);
    SetNextBoxAction(note);
    // The free function given a null owner leaves the box without a parent.
    AskUser(nullptr, "COM port Setting Error", kKindError, kButtonsOk);
    EXPECT_EQ(parent, nullptr);
}

TEST_F(MessageBoxTest, QueuedAnswersAnswerUnseenBoxesInOrderAndAreRecorded)
{
    // Answers are used first in, first out, with no box shown: Cancel goes to the first call and
    // OK to the second.
    SetNextAnswer(kResultCancel);
    SetNextAnswer(kResultOk);
    EXPECT_EQ(AskUserAt(nullptr, "Problem on COM port", kKindError, kButtonsOkCancel, 150, 170), kResultCancel);
    EXPECT_EQ(AskUser(nullptr, "COM port Setting Error", kKindError, kButtonsOk), kResultOk);

    // Unseen boxes are still recorded, with the caption their kind gives.
    ASSERT_EQ(AskedBoxes().size(), 2u);
    const AskedBox& first = AskedBoxes()[0];
    EXPECT_EQ(first.caption, "エラー");
    EXPECT_EQ(first.message, "Problem on COM port");
    EXPECT_EQ(first.kind, kKindError);
    EXPECT_EQ(first.buttons, kButtonsOkCancel);
    EXPECT_EQ(first.x, 150);
    EXPECT_EQ(first.y, 170);
    // A call without coordinates records -1, the value that means centred.
    EXPECT_EQ(AskedBoxes()[1].x, -1);
}

TEST_F(MessageBoxTest, ErrorBoxHasTheApplicationTitleStopIconAndAFullStop)
{
    struct Case {
        const char* message;
        const char* shown;
    };
    // A full stop is added only when the message does not already end in '.'; Japanese text
    // without an ASCII stop still gets one.
    const Case cases[] = {
        {"情報の取得に失敗しました", "情報の取得に失敗しました."},
        {"File not found", "File not found."},
        {"Ends in one.", "Ends in one."},
    };
    for (const Case& c : cases) {
        QString caption, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        std::vector<std::string> captions;
        SetNextBoxAction([&](QMessageBox& box) {
            caption = box.windowTitle();
            text = box.text();
            icon = box.icon();
            captions = ButtonCaptionsLeftToRight(box);
            // Enter on the focused OK button ends the box.
            PressKey(box, Qt::Key_Return);
        });
        ShowErrorBox(nullptr, c.message);
        // The caption is the application title, not the error kind's caption that AskUser uses.
        EXPECT_EQ(caption.toStdString(), kApplicationTitle);
        EXPECT_EQ(text.toStdString(), c.shown);
        EXPECT_EQ(icon, QMessageBox::Critical);
        EXPECT_EQ(captions, std::vector<std::string>{"OK"});
    }
}

}  // namespace
}  // namespace ktrb
