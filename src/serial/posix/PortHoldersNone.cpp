// Port holders on POSIX systems other than Linux: without /proc nobody is
// found; flock, TIOCEXCL and the UUCP lock files still keep others out.
#include "serial/posix/PortHolders.h"

namespace ktrb {

std::optional<PortHolder> FindPortHolder(const struct stat&) { return std::nullopt; }

std::optional<bool> ProcessUsesDevice(pid_t, const struct stat&) { return std::nullopt; }

std::string ProcessName(pid_t) { return {}; }

}  // namespace ktrb
