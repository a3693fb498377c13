#include "serial/linux/SystemRoots.h"

#include <cstdlib>

namespace ktrb {

namespace {

constexpr const char* kSysfsRootVariable = "KTRB583_SYSFS_ROOT";
constexpr const char* kDefaultSysfsRoot = "/sys";
constexpr const char* kProcRootVariable = "KTRB583_PROC_ROOT";
constexpr const char* kDefaultProcRoot = "/proc";

// The variable's value, or the default when it is unset or empty; no trailing slash.
std::string RootFrom(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    std::string root = (value != nullptr && *value != '\0') ? value : fallback;
    while (root.size() > 1 && root.back() == '/') {
        root.pop_back();
    }
    return root;
}

}  // namespace

std::string SysfsRoot() { return RootFrom(kSysfsRootVariable, kDefaultSysfsRoot); }

std::string ProcRoot() { return RootFrom(kProcRootVariable, kDefaultProcRoot); }

}  // namespace ktrb
