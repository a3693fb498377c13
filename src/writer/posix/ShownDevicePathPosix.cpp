/*
 * Gives a port number's device node, and whether the port map names one for it.
 */
#include "writer/ShownDevicePath.h"

#include "serial/PortMap.h"

namespace ktrb {

std::optional<std::string> ShownDevicePath(std::int32_t portNumber) { return PortDevicePath(portNumber); }

bool PortNumberReachable(std::int32_t portNumber) { return PortNodeName(portNumber).has_value(); }

}  // namespace ktrb
