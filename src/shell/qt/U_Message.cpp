/*
 * Shows the program's modal message boxes with Qt and serves the presenters' requests for them.
 * Every call reaches ShowBox, which records the request in one shared Hooks instance. It then
 * either returns a queued answer without showing anything, or builds a KtrbMessageBox from the
 * button bit set, places it, runs any queued on-shown action and maps the clicked button back to
 * its result code. QtMessageBoxes adds the owner lookup, and after AnswerByEscape it answers with
 * EscapeResult without reaching ShowBox.
 */
#include "shell/qt/U_Message.h"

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

#include "app/WindowWriteUi.h"
#include "shell/qt/TfrmMain.h"

namespace ktrb {

namespace {

// The icon of each kind, by kind code.
const QMessageBox::Icon kKindIcons[] = {
    QMessageBox::Warning, QMessageBox::Critical, QMessageBox::Information, QMessageBox::Question, QMessageBox::NoIcon,
};

// Queues consumed front first, one entry per ShowBox call; asked only grows until
// ClearMessageBoxHooks.
struct Hooks {
    std::deque<int> answers;
    std::deque<std::function<void(QMessageBox&)>> actions;
    std::vector<AskedBox> asked;
};
// A function-local static, so the hooks exist on first use whatever the order of static
// initialisation.
Hooks& TheHooks()
{
    static Hooks instance;
    return instance;
}

QString DisplayText(const std::string& text)
{
    QString shown = QString::fromUtf8(text);  // our texts and error messages are UTF-8
    // Turns each CR LF pair into the single line feed that the plain-text label breaks lines on.
    shown.replace("\r\n", "\n");
    return shown;
}

// QMessageBox with the program's placement, and a close box that gives 2
// whatever the buttons are (QMessageBox itself would press its Escape button).
class KtrbMessageBox : public QMessageBox {
public:
    KtrbMessageBox(QWidget* parent, std::int32_t x, std::int32_t y) : QMessageBox(parent), x_(x), y_(y) {}

    bool ClosedFromTitleBar() const { return closedFromTitleBar_; }
    void SetOnShown(std::function<void(QMessageBox&)> action) { onShown_ = std::move(action); }

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);  // sizes the box
        Place();
        // Deferred with a zero timer so the action runs after the box is shown and its exec loop
        // is running; the action is moved into the lambda, so a later show does not run it again.
        if (onShown_) QTimer::singleShot(0, this, [this, action = std::move(onShown_)] { action(*this); });
        onShown_ = nullptr;
    }

    void closeEvent(QCloseEvent* event) override
    {
        // ShowBox reads this flag, so the close box gives kResultClosedBox even when a button is
        // also the Escape button; done(Rejected) ends exec without pressing any button.
        closedFromTitleBar_ = true;
        event->accept();
        done(QDialog::Rejected);
    }

private:
    // Centred on the screen; then x and y each replace the centred value when 0 or more.
    void Place()
    {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (screen == nullptr) return;
        const QRect area = screen->geometry();
        // The frame may not include the title bar yet, so it is taken at least as large as the
        // client size. With a 1920x1080 screen at 0,0 and a 400x200 box: left 760, top 440; x = 10
        // gives left 10 while top stays 440.
        const QSize outer = frameGeometry().size().expandedTo(size());
        int left = area.x() + (area.width() - outer.width()) / 2;
        int top = area.y() + (area.height() - outer.height()) / 2;
        if (x_ >= 0) left = x_;
        if (y_ >= 0) top = y_;
        move(left, top);
    }

    std::int32_t x_;
    std::int32_t y_;
    bool closedFromTitleBar_ = false;
    std::function<void(QMessageBox&)> onShown_;
};

int ShowBox(QWidget* owner, const QString& caption, QMessageBox::Icon icon, std::uint8_t kind,
            const std::string& message, std::uint16_t buttons, std::int32_t x, std::int32_t y)
{
    Hooks& h = TheHooks();
    h.asked.push_back(AskedBox{caption.toStdString(), message, kind, buttons, x, y});
    // A queued answer skips the box entirely, but the request has already been recorded above.
    if (!h.answers.empty()) {
        const int answer = h.answers.front();
        h.answers.pop_front();
        return answer;
    }

    KtrbMessageBox box(owner, x, y);
    box.setWindowTitle(caption);
    box.setIcon(icon);
    box.setText(DisplayText(message));
    box.setTextFormat(Qt::PlainText);

    std::map<QAbstractButton*, int> results;
    std::map<int, QPushButton*> byBit;
    for (const BoxButton& info : BoxButtons(buttons)) {
        // One role for all keeps the buttons in bit order on every platform.
        QPushButton* button = box.addButton(QString::fromUtf8(info.caption), QMessageBox::ActionRole);
        results[button] = info.result;
        byBit[info.bit] = button;
    }
    if (auto* buttonBox = box.findChild<QDialogButtonBox*>()) buttonBox->setCenterButtons(true);

    if (const std::optional<int> bit = DefaultButtonBit(buttons)) {
        box.setDefaultButton(byBit[*bit]);
        byBit[*bit]->setFocus();
    }
    if (const std::optional<int> bit = EscapeButtonBit(buttons)) box.setEscapeButton(byBit[*bit]);

    if (!h.actions.empty()) {
        box.SetOnShown(std::move(h.actions.front()));
        h.actions.pop_front();
    }
    box.exec();

    // A dismissal with no clicked button that is in results also falls back to the close-box
    // result.
    if (box.ClosedFromTitleBar()) return kResultClosedBox;
    const auto it = results.find(box.clickedButton());
    return it != results.end() ? it->second : kResultClosedBox;
}

}  // namespace

int AskUserAt(QWidget* owner, const std::string& message, std::uint8_t kind, std::uint16_t buttons, std::int32_t x,
              std::int32_t y)
{
    // The icon is chosen by KnownKind(kind), while the raw kind is what gets recorded.
    return ShowBox(owner, QString::fromUtf8(KindCaption(kind)), kKindIcons[KnownKind(kind)], kind, message, buttons, x,
                   y);
}

int AskUser(QWidget* owner, const std::string& message, std::uint8_t kind, std::uint16_t buttons)
{
    return AskUserAt(owner, message, kind, buttons, -1, -1);
}

void ShowErrorBox(QWidget* owner, const std::string& message)
{
    // The error box has only OK and is centred; the recorded message already carries the added
    // full stop.
    ShowBox(owner, QString::fromUtf8(kApplicationTitle), QMessageBox::Critical, kKindError, ErrorBoxText(message),
            kButtonsOk, -1, -1);
}

void SetLamp(std::int32_t code)
{
    if (frmMain != nullptr) ShowLamp(*frmMain, code);
}

int EscapeResult(std::uint16_t buttons)
{
    if (const std::optional<int> bit = EscapeButtonBit(buttons))
        for (const BoxButton& button : BoxButtons(buttons))
            if (button.bit == *bit) return button.result;
    return kResultClosedBox;
}

int QtMessageBoxes::AskUser(const std::string& message, std::uint8_t kind, std::uint16_t buttons)
{
    return AskUserAt(message, kind, buttons, -1, -1);
}

int QtMessageBoxes::AskUserAt(const std::string& message, std::uint8_t kind, std::uint16_t buttons, std::int32_t x,
                              std::int32_t y)
{
    // While the program is ending, no box is shown and nothing is added to AskedBoxes.
    if (answerByEscape_) return EscapeResult(buttons);
    return ktrb::AskUserAt(Owner(), message, kind, buttons, x, y);
}

void QtMessageBoxes::ShowErrorBox(const std::string& message)
{
    if (!answerByEscape_) ktrb::ShowErrorBox(Owner(), message);
}

const std::vector<AskedBox>& AskedBoxes() { return TheHooks().asked; }

void SetNextAnswer(int resultCode) { TheHooks().answers.push_back(resultCode); }

void SetNextBoxAction(std::function<void(QMessageBox&)> action) { TheHooks().actions.push_back(std::move(action)); }

// Assigning a fresh Hooks empties all three queues at once.
void ClearMessageBoxHooks() { TheHooks() = Hooks{}; }

}  // namespace ktrb
