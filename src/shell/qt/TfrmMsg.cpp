#include "shell/qt/TfrmMsg.h"

#include <QCloseEvent>
#include <QKeyEvent>

#include "app/Layout.h"
#include "app/MainPresenter.h"
#include "shell/qt/Fonts.h"

namespace ktrb {

TfrmMsg* frmMsg = nullptr;

TfrmMsg::TfrmMsg(QWidget& owner, MainPresenter& presenter) : QWidget(&owner), presenter_(presenter)
{
    // A window of its own over the main window: title bar without any
    // buttons or system menu, always on top.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    using L = ProgressWindowLayout;
    setFixedSize(L::kClientWidth, L::kClientHeight);
    setFont(ArialFont(L::kFontPixels));
    setBackgroundRole(QPalette::Button);  // the face colour of buttons
    setAutoFillBackground(true);

    Label1 = new QLabel("Now writing...", this);
    Label1->setGeometry(L::kLabel1.x, L::kLabel1.y, L::kLabel1.width, L::kLabel1.height);
    btnWCancel = new QPushButton("Cancel", this);
    btnWCancel->setGeometry(L::kCancel.x, L::kCancel.y, L::kCancel.width, L::kCancel.height);
    btnWCancel->setAutoDefault(false);
    connect(btnWCancel, &QPushButton::clicked, this, [this] { presenter_.btnWCancelClick(); });

    frmMsg = this;
}

TfrmMsg::~TfrmMsg()
{
    if (frmMsg == this) frmMsg = nullptr;
}

void TfrmMsg::SetCaption(const std::string& text) { setWindowTitle(QString::fromLocal8Bit(text)); }

void TfrmMsg::MoveTo(ScreenPoint at)
{
    move(at.x, at.y);  // the outer corner
}

void TfrmMsg::Show()
{
    show();
    raise();
    activateWindow();
}

void TfrmMsg::Hide() { hide(); }

// No close box, and Alt+F4 or Esc do not remove it either: only the write does.
void TfrmMsg::closeEvent(QCloseEvent* event) { event->ignore(); }

void TfrmMsg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) return;
    QWidget::keyPressEvent(event);
}

}  // namespace ktrb
