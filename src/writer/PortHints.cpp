#include "writer/PortHints.h"

#include <cerrno>
#include <cstring>

namespace ktrb {

namespace {

bool Mentions(const std::string& text, int code) { return text.find(std::strerror(code)) != std::string::npos; }

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// ModemManager opens every new serial device to look for a modem.
constexpr const char* kModemManagerHint =
    "ModemManager is looking at the port, as it does with every new serial device: wait a few seconds and try "
    "again. To keep it away from the cable for good, add a udev rule, for example in "
    "/etc/udev/rules.d/99-ktrb583.rules: ATTRS{idVendor}==\"VVVV\", ATTRS{idProduct}==\"PPPP\", "
    "ENV{ID_MM_DEVICE_IGNORE}=\"1\" (the cable's ids from lsusb), then run sudo udevadm control --reload and plug "
    "the cable in again; or stop it: sudo systemctl stop ModemManager.";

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
