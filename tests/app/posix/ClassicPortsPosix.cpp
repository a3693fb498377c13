// Port discovery reads sysfs: a fake one with ttyS0 to ttyS9 (COM1 to
// COM10), and no console behind any of them.
#include "app/ClassicPorts.h"

#include <stdlib.h>

#include <string>

#include "support/FakeSysfs.h"

namespace ktrb::apptest {

ClassicPorts::ClassicPorts(const std::filesystem::path& scratch)
{
    test::FakeSysfs sysfs(scratch / "sys");
    for (int n = 0; n < 10; ++n) sysfs.Legacy8250("ttyS" + std::to_string(n), "4");
    ::setenv("KTRB583_SYSFS_ROOT", sysfs.Root().c_str(), 1);
    ::setenv("KTRB583_PROC_ROOT", (scratch / "proc").c_str(), 1);
}

ClassicPorts::~ClassicPorts()
{
    ::unsetenv("KTRB583_SYSFS_ROOT");
    ::unsetenv("KTRB583_PROC_ROOT");
}

}  // namespace ktrb::apptest
