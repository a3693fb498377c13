// ktrb583: the desktop program. Refuses to run beside another copy, then
// creates the one main window and runs the GUI until that window closes.
#include <QApplication>
#include <QStringList>

#include <cstdio>
#include <cstring>

#include "app/SingleInstance.h"
#include "shell/TfrmMain.h"
#include "shell/U_Message.h"

namespace {

// The text of --help, from which the manual page is made.
constexpr const char* kHelpText = "Usage: ktrb583 [-M]\n"
                                  "Write firmware into QV-614 series radio transceivers: the desktop program.\n"
                                  "\n"
                                  "Start it in the folder that holds the firmware files. The window lists the\n"
                                  "folder's QP318_V????.SFL files, newest first, shows the chosen file's header\n"
                                  "lines and its [CHECK SUM] line, and writes the file into a radio in boot mode\n"
                                  "through the serial port chosen with Configure. Only one copy runs per user\n"
                                  "and login; a second start ends at once.\n"
                                  "\n"
                                  "Options:\n"
                                  "  -M, -m, /M, /m  list *.mot files instead of QP318_V????.SFL (as the first\n"
                                  "                  argument only; any other argument is ignored)\n"
                                  "  --help          print this help and exit\n"
                                  "  --version       print the product name and version and exit\n";

// --help and --version as the exact first argument are answered before any
// window or display is needed (the build makes the manual page from them).
// Every other argument keeps its meaning: only -M, -m, /M or /m counts.
bool AnswerInformationRequest(int argc, char* argv[])
{
    if (argc < 2) return false;
    if (std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kHelpText, stdout);
        return true;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::puts(KTRB_PRODUCT_NAME " " KTRB_PRODUCT_VERSION);
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (AnswerInformationRequest(argc, argv)) return 0;

    // Another copy runs: end at once, showing nothing. The marker stays ours
    // until the process ends.
    const ktrb::SingleInstance instance;
    if (instance.AnotherInstanceRuns()) return 0;

    QApplication application(argc, argv);  // takes Qt's own options out of argv
    QApplication::setApplicationName("ktrb583");
    // The application title (ktrb::kApplicationTitle) captions the error box
    // and the custom message kind. It is not Qt's display name, which Qt
    // would append to every window caption.

    // Only the first argument has a meaning; the window reads it.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

    ktrb::TfrmMain window(arguments);
    window.show();
    QApplication::exec();
    return 0;
}
