// Lowering an adapter's latency timer on Linux: root writes sysfs; a udev
// rule does it whenever the cable is plugged in.
#include <unistd.h>

#include "cli/LatencyFix.h"

namespace ktrb::cli {

namespace {

// Sets the latency timer of every FTDI adapter as it is plugged in.
constexpr const char* kUdevRule =
    "ACTION==\"add\", SUBSYSTEM==\"usb-serial\", DRIVER==\"ftdi_sio\", ATTR{latency_timer}=\"1\"";
constexpr const char* kUdevRuleFile = "/etc/udev/rules.d/99-ktrb583.rules";

}  // namespace

std::string LastingLatencyFix()
{
    return std::string("for good, put the udev rule ") + kUdevRule + " into " + kUdevRuleFile +
           " and plug the cable in again";
}

std::string AfterLatencyChange() { return {}; }

bool HasAdministratorRights() { return ::geteuid() == 0; }

std::optional<int> RunAsAdministrator(const std::vector<std::string>&, std::string& error)
{
    error = "run it as root (sudo)";
    return std::nullopt;
}

}  // namespace ktrb::cli
