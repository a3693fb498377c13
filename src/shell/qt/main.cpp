// ktrb583: the desktop program. Refuses to run beside another copy, then
// creates the one main window and runs the GUI until that window closes.
// SIGTERM, SIGHUP and SIGINT close it too, after a running write has
// stopped as by Cancel; the exit code is then 128 + the signal's number.
#include <QApplication>
#include <QIcon>
#include <QStringList>

#include <cstdio>

#include "app/InformationRequest.h"
#include "app/SingleInstance.h"
#include "shell/qt/TerminationSignals.h"
#include "shell/qt/TfrmMain.h"
#include "shell/qt/U_Message.h"

int main(int argc, char* argv[])
{
    if (ktrb::AnswerInformationRequest(argc, argv, stdout)) return 0;

    // Another copy runs: end at once, showing nothing. The marker stays ours
    // until the process ends.
    const ktrb::SingleInstance instance;
    if (instance.AnotherInstanceRuns()) return 0;

    QApplication application(argc, argv);  // takes Qt's own options out of argv
    QApplication::setApplicationName("ktrb583");
    // The installed menu entry and icon: the desktop ties the window to its
    // entry, and the window shows the icon (none when run from a build).
    QGuiApplication::setDesktopFileName(QStringLiteral(KTRB_APP_ID));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(KTRB_APP_ID)));
    // The application title (ktrb::kApplicationTitle) captions the error box
    // and the custom message kind. It is not Qt's display name, which Qt
    // would append to every window caption.

    // Only the first argument has a meaning; the window reads it.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

    // Caught from before the window's creation, whose port probe may hold a
    // port: the event loop hands a signal to the window once it runs.
    ktrb::TfrmMain* created = nullptr;
    const ktrb::TerminationSignals endSignals([&created](int) {
        if (created != nullptr) created->EndRequested();
    });
    ktrb::TfrmMain window(arguments);
    created = &window;
    window.show();
    QApplication::exec();
    return endSignals.Received() != 0 ? 128 + endSignals.Received() : 0;
}
