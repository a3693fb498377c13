#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ktrb {

// The device a port number stands for, shown beside "COMn" in messages: the
// device node where the program maps numbers to nodes itself (POSIX), nothing
// where the system names its ports "COMn" already (Windows).
std::optional<std::string> ShownDevicePath(std::int32_t portNumber);

// Whether a port number reaches a port at all: within the port map where the
// program maps numbers itself (POSIX), any number from 1 on Windows.
bool PortNumberReachable(std::int32_t portNumber);

}  // namespace ktrb
