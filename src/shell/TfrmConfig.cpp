#include "shell/TfrmConfig.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QShowEvent>

#include "radio/WriteUi.h"
#include "serial/ComPorts.h"
#include "serial/PortChoice.h"
#include "shell/Fonts.h"
#include "shell/U_Message.h"

namespace ktrb {

TfrmConfig::TfrmConfig(QWidget& owner, const ProgramState& state, PortLister listPorts)
    : QDialog(&owner), owner_(owner), state_(state), listPorts_(std::move(listPorts))
{
    // Fixed single border, a title bar with the close box alone.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);
    setWindowTitle("Configuration");
    setFont(TahomaFont(11));
    setModal(true);

    Panel1 = std::make_unique<QFrame>(this);
    Panel1->setGeometry(0, 0, kClientWidth, kClientHeight);

    Panel2 = std::make_unique<QLabel>(" Com &Port", Panel1.get());
    Panel2->setGeometry(26, 26, 105, 21);
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel2->setLineWidth(1);
    Panel2->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    cmbCom = std::make_unique<QComboBox>(Panel1.get());
    cmbCom->setGeometry(138, 26, 145, 21);
    cmbCom->setEditable(false);  // pick only
    Panel2->setBuddy(cmbCom.get());  // shows the mnemonic; FormKeyDown does the moving

    const auto makeButton = [this](const char* caption, int x) {
        auto button = std::make_unique<QPushButton>(caption, Panel1.get());
        button->setGeometry(x, 90, 75, 25);
        button->setAutoDefault(false);  // neither is the default: Enter presses the focused one
        button->setDefault(false);
        return button;
    };
    btnOk = makeButton("&Ok", 130);
    btnCancel = makeButton("&Cancel", 210);
    connect(btnOk.get(), &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel.get(), &QPushButton::clicked, this, [this] { btnCancelClick(); });

    setTabOrder(btnOk.get(), btnCancel.get());
    setTabOrder(btnCancel.get(), cmbCom.get());

    for (QObject* watched : std::initializer_list<QObject*>{this, btnOk.get(), btnCancel.get(), cmbCom.get()})
        watched->installEventFilter(this);

    FormCreate();
}

TfrmConfig::~TfrmConfig() = default;

// Fills the list and preselects the entry of ComPortNo (the first that
// contains "COM" and the number), else the first entry.
void TfrmConfig::FormCreate()
{
    cmbCom->clear();
    std::vector<std::string> entries;
    if (listPorts_)
        listPorts_(entries);
    else
        ListComPorts(entries);
    for (const std::string& entry : entries)
        cmbCom->addItem(QString::fromLocal8Bit(entry));
    // The list itself, when dropped down, is as wide as its longest entry
    // (a cable kind and a device path can follow the port).
    cmbCom->view()->setMinimumWidth(cmbCom->view()->sizeHintForColumn(0) + 2 * cmbCom->view()->frameWidth());
    const std::optional<std::size_t> preselected = PreselectedEntry(entries, state_.ComPortNo);
    cmbCom->setCurrentIndex(preselected ? static_cast<int>(*preselected) : -1);
}

void TfrmConfig::btnOkClick()
{
    std::int32_t chosen = SelectedPortNo;
    if (cmbCom->currentIndex() < 0)
        AskUser(kTextSettingError, kKindError, kButtonsOk);  // no port to choose; the answer does not matter
    else
        chosen = PortNumberOfEntry(cmbCom->currentText().toLocal8Bit().toStdString(), state_.ComPortNo);
    SelectedPortNo = chosen;
    accept();
}

void TfrmConfig::btnCancelClick()
{
    reject();
}

// Alt+P (with or without Shift and Ctrl) goes to the port list; Esc without
// Alt is Cancel; Enter presses the focused button, since neither button is
// the default. True when the key was used.
bool TfrmConfig::FormKeyDown(QKeyEvent& key)
{
    const bool alt = key.modifiers() & Qt::AltModifier;
    if (alt) {
        if (key.key() == Qt::Key_P && cmbCom->isEnabled()) {
            cmbCom->setFocus(Qt::ShortcutFocusReason);
            return true;
        }
        return false;
    }
    if (key.key() == Qt::Key_Escape) {
        btnCancelClick();
        return true;
    }
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button != nullptr && button->isEnabled()) {
            button->click();
            return true;
        }
    }
    return false;
}

bool TfrmConfig::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto& key = static_cast<QKeyEvent&>(*event);
        const bool ours = (key.modifiers() & Qt::AltModifier) ? key.key() == Qt::Key_P
                                                              : key.key() == Qt::Key_Escape ||
                                                                    key.key() == Qt::Key_Return ||
                                                                    key.key() == Qt::Key_Enter;
        if (event->type() == QEvent::ShortcutOverride) {
            // Keep Alt+P from the label's mnemonic: the key comes to us as a key press.
            if (ours)
                event->accept();
            return false;
        }
        if (ours && FormKeyDown(key))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmConfig::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    centreOverOwner();
    btnOk->setFocus(Qt::OtherFocusReason);
}

// The close box is Cancel.
void TfrmConfig::closeEvent(QCloseEvent* event)
{
    event->accept();
    btnCancelClick();
}

void TfrmConfig::centreOverOwner()
{
    const QRect owner = owner_.frameGeometry();
    const QSize outer = frameGeometry().size().expandedTo(size());
    move(owner.x() + (owner.width() - outer.width()) / 2, owner.y() + (owner.height() - outer.height()) / 2);
}

}  // namespace ktrb
