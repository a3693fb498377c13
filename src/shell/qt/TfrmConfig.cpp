#include "shell/qt/TfrmConfig.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QShowEvent>

#include "shell/qt/Fonts.h"

namespace ktrb {

namespace {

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
    setFixedSize(kClientWidth, kClientHeight);
    setWindowTitle("Configuration");
    setFont(TahomaFont(11));
    setModal(true);

    Panel1 = new QFrame(this);
    Panel1->setGeometry(0, 0, kClientWidth, kClientHeight);

    Panel2 = new QLabel(" Com &Port", Panel1);
    Panel2->setGeometry(26, 26, 105, 21);
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel2->setLineWidth(1);
    Panel2->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    cmbCom = new QComboBox(Panel1);
    cmbCom->setGeometry(138, 26, 145, 21);
    cmbCom->setEditable(false);  // pick only
    Panel2->setBuddy(cmbCom);    // shows the mnemonic; FormKeyDown does the moving

    const auto makeButton = [this](const char* caption, int x) {
        auto* button = new QPushButton(caption, Panel1);
        button->setGeometry(x, 90, 75, 25);
        button->setAutoDefault(false);  // neither is the default: Enter presses the focused one
        button->setDefault(false);
        return button;
    };
    btnOk = makeButton("&Ok", 130);
    btnCancel = makeButton("&Cancel", 210);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });

    setTabOrder(btnOk, btnCancel);
    setTabOrder(btnCancel, cmbCom);

    for (QObject* watched : std::initializer_list<QObject*>{this, btnOk, btnCancel, cmbCom})
        watched->installEventFilter(this);

    FormCreate();
}

TfrmConfig::~TfrmConfig() = default;

void TfrmConfig::FormCreate() { presenter_.FormCreate(*this); }

void TfrmConfig::btnOkClick() { presenter_.btnOkClick(); }

void TfrmConfig::btnCancelClick() { presenter_.btnCancelClick(); }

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
        const bool ours = alt ? which == ConfigKey::P : which == ConfigKey::Escape || which == ConfigKey::Enter;
        if (event->type() == QEvent::ShortcutOverride) {
            // Keep Alt+P from the label's mnemonic: the key comes to us as a key press.
            if (ours) event->accept();
            return false;
        }
        if (ours) {
            QWidget* focused = focusWidget();
            ConfigControl control = ConfigControl::None;
            if (focused == cmbCom)
                control = ConfigControl::PortList;
            else if (focused == btnOk && btnOk->isEnabled())
                control = ConfigControl::OkButton;
            else if (focused == btnCancel && btnCancel->isEnabled())
                control = ConfigControl::CancelButton;
            if (presenter_.FormKeyDown(which, alt, control)) return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmConfig::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CentreOverOwner();
    btnOk->setFocus(Qt::OtherFocusReason);
}

// The close box is Cancel.
void TfrmConfig::closeEvent(QCloseEvent* event)
{
    event->accept();
    btnCancelClick();
}

void TfrmConfig::CentreOverOwner()
{
    const QRect owner = owner_.frameGeometry();
    const QSize outer = frameGeometry().size().expandedTo(size());
    move(owner.x() + (owner.width() - outer.width()) / 2, owner.y() + (owner.height() - outer.height()) / 2);
}

}  // namespace ktrb
