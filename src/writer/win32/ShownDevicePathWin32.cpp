#include "writer/ShownDevicePath.h"

namespace ktrb {

// Windows opens "COMn" itself: there is no other name worth showing.
std::optional<std::string> ShownDevicePath(std::int32_t) { return std::nullopt; }

}  // namespace ktrb
