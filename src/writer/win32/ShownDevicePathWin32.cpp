#include "writer/ShownDevicePath.h"

namespace ktrb {

// Windows opens "COMn" itself: there is no other name worth showing.
std::optional<std::string> ShownDevicePath(std::int32_t) { return std::nullopt; }

bool PortNumberReachable(std::int32_t portNumber) { return portNumber >= 1; }

}  // namespace ktrb
