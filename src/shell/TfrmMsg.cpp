#include "shell/TfrmMsg.h"

#include <QCloseEvent>
#include <QKeyEvent>

#include "radio/Host.h"
#include "shell/Fonts.h"

namespace ktrb {

TfrmMsg* frmMsg = nullptr;

TfrmMsg::TfrmMsg(QWidget& owner, ProgramState& state) : QWidget(&owner), owner_(owner), state_(state)
{
    // A window of its own over the main window: title bar without any
    // buttons or system menu, always on top.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setFixedSize(kClientWidth, kClientHeight);
    setFont(ArialFont(12));
    setBackgroundRole(QPalette::Button);  // the face colour of buttons
    setAutoFillBackground(true);

    Label1 = std::make_unique<QLabel>("Now writing...", this);
    Label1->setGeometry(14, 24, 158, 17);
    btnWCancel = std::make_unique<QPushButton>("Cancel", this);
    btnWCancel->setGeometry(56, 56, 75, 25);
    btnWCancel->setAutoDefault(false);
    connect(btnWCancel.get(), &QPushButton::clicked, this, [this] { btnWCancelClick(); });

    frmMsg = this;
    FormCreate();
}

TfrmMsg::~TfrmMsg()
{
    if (frmMsg == this)
        frmMsg = nullptr;
}

void TfrmMsg::FormCreate()
{
    const QPoint origin = owner_.frameGeometry().topLeft();  // the outer corner
    move(origin.x() + kOffsetX, origin.y() + kOffsetY);
}

// Sets StopFlag, and keeps the Cancel for the rest of the write: an
// exchange that clears StopFlag after its send cannot lose it.
void TfrmMsg::btnWCancelClick()
{
    RequestCancel(state_);
}

// No close box, and Alt+F4 or Esc do not remove it either: only the write does.
void TfrmMsg::closeEvent(QCloseEvent* event)
{
    event->ignore();
}

void TfrmMsg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        return;
    QWidget::keyPressEvent(event);
}

}  // namespace ktrb
