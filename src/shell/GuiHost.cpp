#include "shell/GuiHost.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace ktrb {

void GuiHost::ProcessMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void GuiHost::Sleep(int milliseconds)
{
    if (milliseconds > 0)
        QThread::msleep(static_cast<unsigned long>(milliseconds));
}

// A new interval restarts a running timer, as the reply wait expects.
void GuiHost::SetTimerComInterval(int milliseconds)
{
    timerCom_.setInterval(milliseconds);
}

int GuiHost::TimerComInterval() const
{
    return timerCom_.interval();
}

// Enabling a running timer leaves its interval running; enabling a stopped
// one starts a fresh interval.
void GuiHost::SetTimerComEnabled(bool enabled)
{
    if (!enabled)
        timerCom_.stop();
    else if (!timerCom_.isActive())
        timerCom_.start();
}

bool GuiHost::TimerComEnabled() const
{
    return timerCom_.isActive();
}

}  // namespace ktrb
