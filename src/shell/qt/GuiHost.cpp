#include "shell/qt/GuiHost.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace ktrb {

void GuiHost::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

// A pause as long as the reply wait's idle poll is a plain sleep. A longer
// one (the pauses before re-opening the link and before the 0x40 waits, up
// to half a second) goes in such slices with events dispatched between
// them, so that the window repaints and Cancel is seen meanwhile.
void GuiHost::Sleep(int milliseconds)
{
    QElapsedTimer elapsed;
    elapsed.start();
    pauseUnderway_ = milliseconds;
    for (qint64 left = milliseconds; left > 0; left = milliseconds - elapsed.elapsed()) {
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(left, kSleepSliceMs)));
        if (milliseconds > kSleepSliceMs) ProcessMessages();
    }
    pauseUnderway_ = 0;
}

// A new interval restarts a running timer, as the reply wait expects.
void GuiHost::SetTimerComInterval(int milliseconds) { timerCom_.setInterval(milliseconds); }

int GuiHost::TimerComInterval() const { return timerCom_.interval(); }

// Enabling a running timer leaves its interval running; enabling a stopped
// one starts a fresh interval.
void GuiHost::SetTimerComEnabled(bool enabled)
{
    if (!enabled)
        timerCom_.stop();
    else if (!timerCom_.isActive())
        timerCom_.start();
}

bool GuiHost::TimerComEnabled() const { return timerCom_.isActive(); }

}  // namespace ktrb
