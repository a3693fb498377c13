/*
 * Answers --help and --version given as argv[1] by writing fixed text to out. Any other first
 * argument, or none, returns false so that the caller goes on with its normal start.
 */
#include "app/InformationRequest.h"

#include <cstring>

namespace ktrb {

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

}  // namespace

bool AnswerInformationRequest(int argc, char* argv[], std::FILE* out)
{
    // argc below 2 means there is no argument after the program name, so argv[1] is never read.
    if (argc < 2) return false;
    // strcmp compares whole strings, so "--HELP" or "--help=x" are not answered.
    if (std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kHelpText, out);
        return true;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        // The product name and version are literals joined at compile time, so the build must
        // define both macros as string literals.
        std::fputs(KTRB_PRODUCT_NAME " " KTRB_PRODUCT_VERSION "\n", out);
        return true;
    }
    return false;
}

}  // namespace ktrb
