#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ktrb::cli {

// What lowering an adapter's latency timer takes on this system. One
// implementation per OS (posix/, win32/).

// How to keep it low for good, "" where `latency --set` already does:
// Linux: the udev rule that sets every FTDI adapter's timer as it is
// plugged in.
std::string LastingLatencyFix();

// What the user must do after `latency --set` for the driver to use the new
// value: Windows: plug the cable in again; Linux: nothing ("").
std::string AfterLatencyChange();

// Whether the program runs with the rights to change it (root; an elevated
// administrator).
bool HasAdministratorRights();

// Runs this program again with `arguments`, asking for the rights with the
// system's own prompt (Windows: "run as administrator"), and waits for it:
// its exit code; nothing with the reason in error where there is no such
// prompt or it was declined.
std::optional<int> RunAsAdministrator(const std::vector<std::string>& arguments, std::string& error);

}  // namespace ktrb::cli
