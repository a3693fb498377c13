/*
 * Turns a port failure's text and system error number into one sentence of advice. It checks
 * causes in a fixed order, and the first match wins: permission, ModemManager, a lock file whose
 * owner could not be looked into, a busy port, a missing port, then a vanished port. Each error
 * number is also matched by the C library's message for it in the text, so advice can still be
 * given when the number is 0.
 */
#include "writer/PortHints.h"

#include <cerrno>
#include <cstring>
#include <string_view>

namespace ktrb {

namespace {

// Looks for strerror's wording of the code, so a detail that carries only the message still
// matches.
bool Mentions(const std::string& text, int code) { return text.find(std::strerror(code)) != std::string::npos; }

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// ModemManager opens every new serial device to look for a modem.
constexpr const char* kModemManagerHint =
    "ModemManager is looking at the port, as it does with every new serial device: wait a few seconds and try "
    "again. To keep it away from the cable for good, add a udev rule, for example in "
    "/etc/udev/rules.d/99-ktrb583.rules: ATTRS{idVendor}==\"VVVV\", ATTRS{idProduct}==\"PPPP\", "
    "ENV{ID_MM_DEVICE_IGNORE}=\"1\" (the cable's ids from lsusb), then run sudo udevadm control --reload and plug "
    "the cable in again; or stop it: sudo systemctl stop ModemManager.";

constexpr std::string_view kLockFileIs = ", lock file ";  // the driver names a lock file so
constexpr std::string_view kUnseenOwner = " (whether that process uses the port cannot be seen";

// The lock file named in a refusal whose process could not be looked into,
// or "" when the refusal is of another kind.
std::string UnseenLockFile(const std::string& detail)
{
    // Finds the owner remark first, then searches backwards from it for the lock-file marker, so
    // the path is the text between the two: from ", lock file /var/lock/LCK..ttyS0 (whether that
    // process uses the port cannot be seen" it takes "/var/lock/LCK..ttyS0".
    const std::size_t unseen = detail.find(kUnseenOwner);
    const std::size_t named = detail.rfind(kLockFileIs, unseen);
    if (unseen == std::string::npos || named == std::string::npos) return {};
    const std::size_t from = named + kLockFileIs.size();
    return detail.substr(from, unseen - from);
}

}  // namespace

std::string PortErrorHint(const std::string& detail, int systemError)
{
    if (systemError == EACCES || systemError == EPERM || Mentions(detail, EACCES)) {
        return "Permission denied: add your user to the dialout group (sudo usermod -aG dialout $USER), "
               "then log out and in again.";
    }
    if (Contains(detail, "by ModemManager")) {
        return kModemManagerHint;
    }
    // Comes before the busy check, so a detail that matches both gets the lock-file advice.
    if (const std::string lockFile = UnseenLockFile(detail); !lockFile.empty()) {
        return "A lock file says that another program, of another user, uses the port. If no program uses it, the "
               "lock file is left over: remove it (sudo rm " +
               lockFile + ") and try again.";
    }
    // The driver names the holder: "in use by minicom (pid 1234)", "locked by ...".
    if (systemError == EBUSY || Mentions(detail, EBUSY) || Contains(detail, "in use by ") ||
        Contains(detail, "locked by ")) {
        return "Another program holds the port (a terminal program, ModemManager, another writer): "
               "close it and try again.";
    }
    if (systemError == ENOENT || Mentions(detail, ENOENT)) {
        return "There is no such port: check the cable; \"ktrb583-cli ports\" lists the serial ports.";
    }
    if (systemError == EIO || systemError == ENXIO || systemError == ENODEV || Mentions(detail, EIO) ||
        Mentions(detail, ENXIO) || Mentions(detail, ENODEV) || detail.find("gone away") != std::string::npos) {
        return "The port went away: was the cable pulled?";
    }
    return {};
}

}  // namespace ktrb
