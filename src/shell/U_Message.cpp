/*
 * Shows the program's message boxes and switches the main window's lamp. AskUserAt chooses a
 * caption and icon from the kind, and showBox builds a QMessageBox with one button per set bit in
 * the mask, picks the default and Escape buttons, runs the box modally and maps the pressed button
 * back to a result code. One shared Hooks instance lets tests queue answers that replace a shown
 * box, or actions that run on a shown box. It also records every box that is asked for.
 */
#include "shell/U_Message.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <deque>
#include <map>
#include <optional>

#include "radio/WriteUi.h"
#include "shell/TfrmMain.h"

namespace ktrb {

namespace {

// bit is the button's position in the buttons mask; result is what showBox returns when that
// button is pressed.
struct ButtonInfo {
    int bit;
    const char* caption;  // UTF-8
    int result;
};

// Left to right in bit order. Help (bit 10) has no help file to show and is left out.
const ButtonInfo kButtons[] = {
    {kButtonBitYes, "&Yes", kResultYes},
    {kButtonBitNo, "&No", kResultNo},
    {kButtonBitOk, "OK", kResultOk},
    {kButtonBitCancel, "キャンセル", kResultCancel},
    {kButtonBitAbort, "&Abort", kResultAbort},
    {kButtonBitRetry, "&Retry", kResultRetry},
    {kButtonBitIgnore, "&Ignore", kResultIgnore},
    {kButtonBitAll, "&All", kResultAll},
    {kButtonBitNoToAll, "N&o to All", kResultNoToAll},
    {kButtonBitYesToAll, "Yes to &All", kResultYesToAll},
};

struct KindInfo {
    const char* caption;  // UTF-8; nullptr: the application title
    QMessageBox::Icon icon;
};
// Indexed by kind; AskUserAt uses the kKindCustom entry for any kind at or past the end.
const KindInfo kKinds[] = {
    {"警告", QMessageBox::Warning},
    {"エラー", QMessageBox::Critical},
    {"情報", QMessageBox::Information},
    {"確認", QMessageBox::Question},
    {nullptr, QMessageBox::NoIcon},
};

// Shared by every box in the process; answers and actions are taken from the front, one per box,
// and asked grows until clearMessageBoxHooks.
struct Hooks {
    std::deque<int> answers;
    std::deque<std::function<void(QMessageBox&)>> actions;
    std::vector<AskedBox> asked;
};
Hooks& hooks()
{
    static Hooks instance;
    return instance;
}

// Each CR LF pair becomes one LF before display; a lone CR is left as it is.
QString displayText(const std::string& text)
{
    QString shown = QString::fromUtf8(text);  // our texts and error messages are UTF-8
    shown.replace("\r\n", "\n");
    return shown;
}

// QMessageBox with the program's placement, and a close box that gives 2
// whatever the buttons are (QMessageBox itself would press its Escape button).
class KtrbMessageBox : public QMessageBox {
public:
    // A negative x or y keeps the centred value for that axis (see place).
    KtrbMessageBox(QWidget* parent, std::int32_t x, std::int32_t y) : QMessageBox(parent), x_(x), y_(y) {}

    bool closedFromTitleBar() const { return closedFromTitleBar_; }
    void setOnShown(std::function<void(QMessageBox&)> action) { onShown_ = std::move(action); }

protected:
    void showEvent(QShowEvent* event) override
    {
        // The base call runs first so that place works from the box's final size; for example, a
        // 400-pixel-wide box on a 1920-pixel screen at x 0 gets left 760.
        QMessageBox::showEvent(event);  // sizes the box
        place();
        // The zero timer runs the action once the box is on screen and exec's loop is running;
        // clearing onShown_ keeps it to one run per box.
        if (onShown_)
            QTimer::singleShot(0, this, [this, action = std::move(onShown_)] { action(*this); });
        onShown_ = nullptr;
    }

    void closeEvent(QCloseEvent* event) override
    {
        // Recorded so that showBox returns kResultCancel for a title-bar close, whatever buttons
        // the box has.
        closedFromTitleBar_ = true;
        event->accept();
        done(QDialog::Rejected);
    }

private:
    // Centred on the screen; then x and y each replace the centred value when 0 or more.
    void place()
    {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (screen == nullptr)
            return;
        const QRect area = screen->geometry();
        // Takes the larger of the frame and client sizes in each dimension, so a frame size that
        // is not yet known cannot shrink the box.
        const QSize outer = frameGeometry().size().expandedTo(size());
        int left = area.x() + (area.width() - outer.width()) / 2;
        int top = area.y() + (area.height() - outer.height()) / 2;
        if (x_ >= 0)
            left = x_;
        if (y_ >= 0)
            top = y_;
        move(left, top);
    }

    std::int32_t x_;
    std::int32_t y_;
    bool closedFromTitleBar_ = false;
    std::function<void(QMessageBox&)> onShown_;
};

// The window that owns the box: the main window once it is on screen.
QWidget* boxOwner()
{
    // Before the main window is shown, the box has no owner and is a top-level window.
    return (frmMain != nullptr && frmMain->isVisible()) ? frmMain : nullptr;
}

int showBox(const QString& caption, QMessageBox::Icon icon, std::uint8_t kind, const std::string& message,
            std::uint16_t buttons, std::int32_t x, std::int32_t y)
{
    Hooks& h = hooks();
    // Each request is recorded, including those answered from the queue.
    h.asked.push_back(AskedBox{caption.toStdString(), message, kind, buttons, x, y});
    if (!h.answers.empty()) {
        const int answer = h.answers.front();
        h.answers.pop_front();
        return answer;
    }

    KtrbMessageBox box(boxOwner(), x, y);
    box.setWindowTitle(caption);
    box.setIcon(icon);
    box.setText(displayText(message));
    box.setTextFormat(Qt::PlainText);

    std::map<QAbstractButton*, int> results;
    std::map<int, QPushButton*> byBit;
    for (const ButtonInfo& info : kButtons) {
        // A bit that is not set adds no button; for a mask with the Yes and No bits set, the
        // buttons are Yes then No.
        if ((buttons & (1u << info.bit)) == 0)
            continue;
        // One role for all keeps the buttons in bit order on every platform.
        QPushButton* button = box.addButton(QString::fromUtf8(info.caption), QMessageBox::ActionRole);
        results[button] = info.result;
        byBit[info.bit] = button;
    }
    if (auto* buttonBox = box.findChild<QDialogButtonBox*>())
        buttonBox->setCenterButtons(true);

    const auto first = [&](std::initializer_list<int> bits) -> QPushButton* {
        for (int bit : bits)
            if (auto it = byBit.find(bit); it != byBit.end())
                return it->second;
        return nullptr;
    };
    // The default is OK, else Yes, else Retry; Escape goes to Cancel, else No, else OK. For Yes
    // and No, Enter gives Yes and Esc gives No.
    if (QPushButton* def = first({kButtonBitOk, kButtonBitYes, kButtonBitRetry})) {
        box.setDefaultButton(def);
        def->setFocus();
    }
    if (QPushButton* esc = first({kButtonBitCancel, kButtonBitNo, kButtonBitOk}))
        box.setEscapeButton(esc);

    if (!h.actions.empty()) {
        box.setOnShown(std::move(h.actions.front()));
        h.actions.pop_front();
    }
    box.exec();

    if (box.closedFromTitleBar())
        return kResultCancel;
    const auto it = results.find(box.clickedButton());
    // A button missing from results, such as no click at all, also gives kResultCancel.
    return it != results.end() ? it->second : kResultCancel;
}

}  // namespace

int AskUserAt(const std::string& message, std::uint8_t kind, std::uint16_t buttons, std::int32_t x, std::int32_t y)
{
    // An out-of-range kind is treated as the custom kind rather than indexing past the table.
    const KindInfo& info = kKinds[kind < std::size(kKinds) ? kind : kKindCustom];
    const QString caption = QString::fromUtf8(info.caption != nullptr ? info.caption : kApplicationTitle);
    return showBox(caption, info.icon, kind, message, buttons, x, y);
}

int AskUser(const std::string& message, std::uint8_t kind, std::uint16_t buttons)
{
    return AskUserAt(message, kind, buttons, -1, -1);
}

void ShowErrorBox(const std::string& message)
{
    std::string text = message;
    // A period is added unless the text already ends in one; an empty message becomes ".".
    if (text.empty() || text.back() != '.')
        text += '.';
    showBox(QString::fromUtf8(kApplicationTitle), QMessageBox::Critical, kKindError, text, kButtonsOk, -1, -1);
}

void SetLamp(std::int32_t code)
{
    // Any other code changes nothing; a valid code shows exactly one of the three lamps.
    if (frmMain == nullptr || (code != LampReady && code != LampBusy && code != LampFailed))
        return;
    frmMain->imgRed->setVisible(code == LampBusy);
    frmMain->imgGreen->setVisible(code == LampReady);
    frmMain->imgYellow->setVisible(code == LampFailed);
}

const std::vector<AskedBox>& askedBoxes()
{
    return hooks().asked;
}

void setNextAnswer(int resultCode)
{
    hooks().answers.push_back(resultCode);
}

void setNextBoxAction(std::function<void(QMessageBox&)> action)
{
    hooks().actions.push_back(std::move(action));
}

void clearMessageBoxHooks()
{
    // Empties the queued answers, the queued actions and the record of asked boxes together.
    hooks() = Hooks{};
}

}  // namespace ktrb
