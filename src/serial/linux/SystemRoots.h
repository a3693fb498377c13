#pragma once

#include <string>

namespace ktrb {

// Where the Linux code reads the kernel's information. Both can be moved
// elsewhere so that tests build fake trees:
// $KTRB583_SYSFS_ROOT (default /sys) and $KTRB583_PROC_ROOT (default /proc).
std::string SysfsRoot();
std::string ProcRoot();

}  // namespace ktrb
