#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace ktrb::shelltest {

// Holds the test process's one QApplication and ends it when the tests are
// done, while Qt can still tear it down in order.
class QtEnvironment : public ::testing::Environment {
public:
    QApplication& App()
    {
        if (!app_) app_ = std::make_unique<QApplication>(argc_, argv_);
        return *app_;
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "ktrb_shell_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

// The QApplication; the platform (offscreen) comes from QT_QPA_PLATFORM,
// which the tests' CTest environment sets.
inline QApplication& App()
{
    // GoogleTest owns the environments it is given.
    static QtEnvironment* environment =
        static_cast<QtEnvironment*>(::testing::AddGlobalTestEnvironment(new QtEnvironment));
    return environment->App();
}

// A box's buttons from left to right, by their captions.
inline std::vector<std::string> ButtonCaptionsLeftToRight(QMessageBox& box)
{
    auto buttons = box.findChildren<QPushButton*>();
    std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) {
        return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
    });
    std::vector<std::string> captions;
    for (QPushButton* button : buttons)
        if (button->isVisible()) captions.push_back(button->text().toStdString());
    return captions;
}

inline QPushButton* ButtonWithCaption(QMessageBox& box, const char* caption)
{
    for (QPushButton* button : box.findChildren<QPushButton*>())
        if (button->text() == QString::fromUtf8(caption)) return button;
    return nullptr;
}

// A key pressed as a user would: to the box's focused control.
inline void PressKey(QMessageBox& box, Qt::Key key)
{
    QWidget* target = box.focusWidget() != nullptr ? box.focusWidget() : &box;
    QTest::keyClick(target, key);
}

// A control's place in its window and, for a button, its caption.
struct ControlPlace {
    const char* name;
    QWidget* control;
    QRect geometry;
    QString text;
};

// Expects every control at its place and every button with its caption, and
// no button the default one (Enter goes to the focused button).
inline void ExpectPlaces(std::initializer_list<ControlPlace> places)
{
    for (const ControlPlace& p : places) {
        EXPECT_EQ(p.control->geometry(), p.geometry) << p.name;
        if (auto* button = qobject_cast<QPushButton*>(p.control)) {
            EXPECT_EQ(button->text(), p.text) << p.name;
            EXPECT_FALSE(button->isDefault()) << p.name;
            EXPECT_FALSE(button->autoDefault()) << p.name;
        }
    }
}

}  // namespace ktrb::shelltest
