#include "shell/WindowWriteUi.h"

#include <algorithm>

#include "shell/TfrmMain.h"
#include "shell/U_Message.h"

namespace ktrb {

namespace {

// Separate blocks of the bar colour on a white trough, as a non-smooth
// Windows progress bar draws them.
QString SegmentedBarStyle()
{
    return QString("QProgressBar { border: 1px solid #a0a0a0; background: #ffffff; padding: 1px; }"
                   "QProgressBar::chunk { background-color: rgb(%1, %2, %3); width: 8px; margin-right: 2px; }")
        .arg(WindowWriteUi::kBarRed)
        .arg(WindowWriteUi::kBarGreen)
        .arg(WindowWriteUi::kBarBlue);
}

}  // namespace

WindowWriteUi::WindowWriteUi(TfrmMain& window) : window_(window) {}

WindowWriteUi::~WindowWriteUi() = default;

void WindowWriteUi::SetMainWindowEnabled(bool enabled)
{
    window_.SetMainWindowEnabled(enabled);
}

void WindowWriteUi::SetLamp(std::int32_t code)
{
    ktrb::SetLamp(code);
}

void WindowWriteUi::SetInstruction(const std::string& text)
{
    window_.SetInstruction(text);
}

// A new window for each attempt; it places itself over the main window.
void WindowWriteUi::ShowProgressWindow(const std::string& caption)
{
    progressWindow_ = std::make_unique<TfrmMsg>(window_, window_.state());
    progressWindow_->setWindowTitle(QString::fromLocal8Bit(caption));
    progressWindow_->show();
    progressWindow_->raise();
    progressWindow_->activateWindow();
}

void WindowWriteUi::HideProgressWindow()
{
    if (progressWindow_)
        progressWindow_->hide();
}

void WindowWriteUi::DestroyProgressWindow()
{
    progressWindow_.reset();
}

void WindowWriteUi::PrepareProgressBar()
{
    QProgressBar& bar = *window_.ProgressBar;
    bar.setStyleSheet(SegmentedBarStyle());
    bar.setMinimum(0);
    bar.setValue(0);
    bar.show();
}

// Qt shows a range of 0 to 0 as a busy indicator; a file of one block
// keeps an empty bar instead.
void WindowWriteUi::SetProgressMaximum(std::int32_t lastBlock)
{
    window_.ProgressBar->setMaximum(std::max(lastBlock, 1));
}

void WindowWriteUi::SetProgressPosition(std::int32_t block)
{
    window_.ProgressBar->setValue(block);
}

void WindowWriteUi::HideProgressBar()
{
    window_.ProgressBar->hide();
}

// The outer top-left corner, as the boxes and the progress window are placed.
ScreenPoint WindowWriteUi::MainWindowOrigin() const
{
    const QPoint origin = window_.frameGeometry().topLeft();
    return {origin.x(), origin.y()};
}

int WindowWriteUi::AskUserAt(const std::string& message, std::uint8_t kind, std::uint16_t buttons, std::int32_t x,
                             std::int32_t y)
{
    return ktrb::AskUserAt(message, kind, buttons, x, y);
}

void WindowWriteUi::ShowError(const std::string& message)
{
    ShowErrorBox(message);
}

}  // namespace ktrb
