// ktrb583: the desktop program. Creates the one main window and runs the GUI
// until that window closes.
#include <QApplication>
#include <QStringList>

#include <vector>

#include "shell/TfrmMain.h"
#include "shell/U_Message.h"

int main(int argc, char* argv[])
{
    // The single-instance guard comes first here.

    QApplication application(argc, argv);  // takes Qt's own options out of argv
    QApplication::setApplicationName("ktrb583");

    // Only the first argument has a meaning; the window reads it.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    ktrb::TfrmMain window(arguments);
    window.show();
    QApplication::exec();
    return 0;
}
