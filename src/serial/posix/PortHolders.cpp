/*
 * Turns a port holder into message text: name with pid, or pid alone.
 */
#include "serial/posix/PortHolders.h"

namespace ktrb {

std::string DescribeHolder(const PortHolder& holder)
{
    const std::string pid = "pid " + std::to_string(holder.pid);
    return holder.name.empty() ? pid : holder.name + " (" + pid + ")";
}

}  // namespace ktrb
