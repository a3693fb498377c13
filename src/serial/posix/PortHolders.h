#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>

namespace ktrb {

// Another process that has a serial device open or locked.
struct PortHolder {
    pid_t pid = 0;
    std::string name;  // its command name, "" when the system does not tell
};

// A process other than ours that has the tty device open (its
// descriptors are compared by device number, not by name) or holds a flock
// on its device node. The far end of a pseudo-terminal (the process holding
// the pty's master, which may hold the slave as well: a simulated radio, a
// bridge) is the line's peer, not a holder. Best effort: processes whose
// descriptors this user may not see are not found. A device that is no tty
// has no holders.
std::optional<PortHolder> FindPortHolder(const struct stat& device);

// Whether a process has the device open (compared by device number, as
// above); nothing when its descriptors cannot be seen (another user's
// process, or a system without /proc).
std::optional<bool> ProcessUsesDevice(pid_t pid, const struct stat& device);

// The command name of a process ("minicom"), or "" when it is gone.
std::string ProcessName(pid_t pid);

// "minicom (pid 1234)", or "pid 1234" without a name.
std::string DescribeHolder(const PortHolder& holder);

}  // namespace ktrb
