/*
 * Turns a port failure into a hint the user can act on. It uses the system error number when there
 * is one, and otherwise looks in the failure text for the C library's message for each errno
 * value. The checks run in order: no permission, busy, no such port, port gone. The first match
 * wins, and nothing is returned when none matches.
 */
#include "cli/PortHints.h"

#include <cerrno>
#include <cstring>

namespace ktrb::cli {

namespace {

bool mentions(const std::string& text, int code)
{
    // This matches only when the detail contains strerror's message for code exactly as this
    // process renders it.
    return text.find(std::strerror(code)) != std::string::npos;
}

}  // namespace

std::string PortErrorHint(const std::string& detail, int systemError)
{
    if (systemError == EACCES || systemError == EPERM || mentions(detail, EACCES)) {
        return "Permission denied: add your user to the dialout group (sudo usermod -aG dialout $USER), "
               "then log out and in again.";
    }
    // A busy port is also recognised by the phrase "in use by another program".
    if (systemError == EBUSY || mentions(detail, EBUSY) || detail.find("in use by another program") != std::string::npos) {
        return "Another program holds the port (a terminal program, ModemManager, another writer): "
               "close it and try again.";
    }
    if (systemError == ENOENT || mentions(detail, ENOENT)) {
        return "There is no such port: check the cable; \"ktrb583-cli ports\" lists the serial ports.";
    }
    if (systemError == EIO || systemError == ENXIO || systemError == ENODEV || mentions(detail, EIO) ||
        mentions(detail, ENXIO) || mentions(detail, ENODEV) || detail.find("gone away") != std::string::npos) {
        return "The port went away: was the cable pulled?";
    }
    return {};
}

}  // namespace ktrb::cli
