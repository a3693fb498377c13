/*
 * Builds the configuration dialog's fixed layout and sends all the user does to a ConfigPresenter.
 * Button clicks call the presenter's handlers of the same name, and keys pass through an event
 * filter to FormKeyDown along with the focused control. The presenter drives the dialog back
 * through the ConfigView methods, which fill and select the port list and close the dialog. Each
 * time the dialog is shown, it centres itself over its owner and puts the focus on Ok.
 */
#include "shell/qt/TfrmConfig.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QShowEvent>

#include "app/Layout.h"
#include "shell/qt/Fonts.h"

namespace ktrb {

namespace {

using L = ConfigDialogLayout;

QRect Rect(const Place& place) { return {place.x, place.y, place.width, place.height}; }

// Maps only the keys that the presenter handles; Return and the keypad's Enter both count as
// Enter, and every other key as Other.
ConfigKey KeyOf(const QKeyEvent& key)
{
    switch (key.key()) {
        case Qt::Key_P: return ConfigKey::P;
        case Qt::Key_Escape: return ConfigKey::Escape;
        case Qt::Key_Return:
        case Qt::Key_Enter: return ConfigKey::Enter;
        default: return ConfigKey::Other;
    }
}

}  // namespace

TfrmConfig::TfrmConfig(QWidget& owner, ConfigPresenter& presenter)
    : QDialog(&owner), owner_(owner), presenter_(presenter)
{
    // Fixed single border, a title bar with the close box alone.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // A fixed size, so that the controls' geometries, taken from the layout, stay where they were
    // placed.
    setFixedSize(L::kClientWidth, L::kClientHeight);
    setWindowTitle("Configuration");
    setFont(TahomaFont(L::kFontPixels));
    setModal(true);

    // A frame over the whole client area that is the parent of every control.
    Panel1 = new QFrame(this);
    Panel1->setGeometry(0, 0, L::kClientWidth, L::kClientHeight);

    Panel2 = new QLabel(" Com &Port", Panel1);
    Panel2->setGeometry(Rect(L::kPortLabel));
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel2->setLineWidth(1);
    Panel2->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    cmbCom = new QComboBox(Panel1);
    cmbCom->setGeometry(Rect(L::kPortList));
    cmbCom->setEditable(false);  // pick only
    Panel2->setBuddy(cmbCom);    // shows the mnemonic; FormKeyDown does the moving

    // Each button's click goes to the presenter's handler of the same name.
    const auto makeButton = [this](const char* caption, const Place& place, void (ConfigPresenter::*handler)()) {
        auto* button = new QPushButton(caption, Panel1);
        button->setGeometry(Rect(place));
        button->setAutoDefault(false);  // neither is the default: Enter presses the focused one
        button->setDefault(false);
        // The handler is a member-function pointer, so one helper serves both buttons.
        connect(button, &QPushButton::clicked, this, [this, handler] { (presenter_.*handler)(); });
        return button;
    };
    btnOk = makeButton("&Ok", L::kOk, &ConfigPresenter::btnOkClick);
    btnCancel = makeButton("&Cancel", L::kCancel, &ConfigPresenter::btnCancelClick);

    // Tab moves from Ok to Cancel and then to the port list.
    setTabOrder(btnOk, btnCancel);
    setTabOrder(btnCancel, cmbCom);

    // The dialog and each of its controls pass their events through eventFilter, so a key is seen
    // whichever of them has the focus.
    for (QObject* watched : std::initializer_list<QObject*>{this, btnOk, btnCancel, cmbCom})
        watched->installEventFilter(this);

    // Called last, once every control exists, because the presenter fills and selects the list
    // through the view methods.
    presenter_.FormCreate(*this);
}

TfrmConfig::~TfrmConfig() = default;

void TfrmConfig::SetPortEntries(const std::vector<std::string>& entries)
{
    cmbCom->clear();
    for (const std::string& entry : entries) cmbCom->addItem(QString::fromLocal8Bit(entry));
    // The list itself, when dropped down, is as wide as its longest entry
    // (a cable kind and a device path can follow the port).
    cmbCom->view()->setMinimumWidth(cmbCom->view()->sizeHintForColumn(0) + 2 * cmbCom->view()->frameWidth());
}

void TfrmConfig::SelectPortEntry(int index) { cmbCom->setCurrentIndex(index); }

int TfrmConfig::SelectedPortEntry() const { return cmbCom->currentIndex(); }

bool TfrmConfig::PortListEnabled() const { return cmbCom->isEnabled(); }

void TfrmConfig::FocusPortList() { cmbCom->setFocus(Qt::ShortcutFocusReason); }

void TfrmConfig::CloseDialog(bool ok)
{
    // Either call ends exec with the matching result.
    if (ok)
        accept();
    else
        reject();
}

bool TfrmConfig::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto& key = static_cast<QKeyEvent&>(*event);
        const bool alt = key.modifiers() & Qt::AltModifier;
        const ConfigKey which = KeyOf(key);
        // With Alt held, only P is ours; without it, only Escape and Enter. So Alt+Enter and a
        // plain P go on to the control.
        const bool ours = alt ? which == ConfigKey::P : which == ConfigKey::Escape || which == ConfigKey::Enter;
        // Qt sends ShortcutOverride before KeyPress; accepting it makes Qt deliver the key as a
        // key press instead of using it as a shortcut.
        if (event->type() == QEvent::ShortcutOverride) {
            // Keep Alt+P from the label's mnemonic: the key comes to us as a key press.
            if (ours) event->accept();
            return false;
        }
        if (ours) {
            // A disabled button counts as no control, so the presenter is told None.
            QWidget* focused = focusWidget();
            ConfigControl control = ConfigControl::None;
            if (focused == cmbCom)
                control = ConfigControl::PortList;
            else if (focused == btnOk && btnOk->isEnabled())
                control = ConfigControl::OkButton;
            else if (focused == btnCancel && btnCancel->isEnabled())
                control = ConfigControl::CancelButton;
            // The key is consumed only if the presenter reports that it handled it; otherwise the
            // focused control gets the key as usual.
            if (presenter_.FormKeyDown(which, alt, control)) return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmConfig::showEvent(QShowEvent* event)
{
    // The centring comes after the base class's show handling.
    QDialog::showEvent(event);
    CentreOverOwner();
    // Ok takes the focus on every show, whichever control had it before.
    btnOk->setFocus(Qt::OtherFocusReason);
}

// The close box is Cancel.
void TfrmConfig::closeEvent(QCloseEvent* event)
{
    // The close is accepted here; how the dialog ends is left to the presenter's Cancel handler.
    event->accept();
    presenter_.btnCancelClick();
}

void TfrmConfig::CentreOverOwner()
{
    const QRect owner = owner_.frameGeometry();
    // Before the window is framed, its frame size can be smaller than the client size; expandedTo
    // keeps at least the client size.
    const QSize outer = frameGeometry().size().expandedTo(size());
    // For example, an owner at (100, 100) of 400x300 and a 200x100 dialog put the dialog at (200,
    // 200).
    move(owner.x() + (owner.width() - outer.width()) / 2, owner.y() + (owner.height() - outer.height()) / 2);
}

}  // namespace ktrb
