#pragma once

#include <set>
#include <string>

namespace ktrb {

// The ttys the kernel writes its console to ("ttyS0"): those named in
// <sysfs>/class/tty/console/active and in <proc>/consoles. Either source may
// be missing (a container without sysfs, an old kernel); what neither names
// is no console. The program never lists, probes or picks these.
std::set<std::string> ConsoleTtyNames();

}  // namespace ktrb
