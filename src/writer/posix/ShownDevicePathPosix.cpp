#include "writer/ShownDevicePath.h"

#include "serial/PortMap.h"

namespace ktrb {

std::optional<std::string> ShownDevicePath(std::int32_t portNumber) { return PortDevicePath(portNumber); }

}  // namespace ktrb
