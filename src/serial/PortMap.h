#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ktrb {

// The program names serial ports by number ("COMn"). On POSIX systems a fixed
// table maps each number to a device node under the device root, in blocks of
// 32 numbers per family of device nodes:
//
//   COM1   - COM32    ttyS0   - ttyS31     on-board and PCI UARTs
//   COM33  - COM64    ttyUSB0 - ttyUSB31   USB serial adapters (FTDI, CP210x, PL2303, CH340)
//   COM65  - COM96    ttyACM0 - ttyACM31   USB CDC-ACM devices
//   COM97  - COM128   ttyAMA0 - ttyAMA31   ARM PrimeCell UARTs (Raspberry Pi)
//   COM129 - COM160   rfcomm0 - rfcomm31   Bluetooth serial links
//
// The device root is $KTRB583_DEV_ROOT, or /dev when that is unset or empty,
// so that tests and the simulated radio can put a pty behind a port number.

constexpr std::int32_t kPortBlockSize = 32;    // device nodes per family
constexpr std::int32_t kFirstPortNumber = 1;   // COM1
constexpr std::int32_t kLastPortNumber = 160;  // COM160, the last number of the last family
constexpr std::size_t kMaxComNameLength = 11;  // "COM" and up to 8 digits

// The device root: $KTRB583_DEV_ROOT or "/dev", without a trailing slash.
std::string DeviceRoot();

// The device node name of a port number ("ttyUSB0" for 33), or nothing when
// the number is outside the table.
std::optional<std::string> PortNodeName(std::int32_t portNumber);

// The device path of a port number ("/dev/ttyUSB0" for 33), or nothing.
std::optional<std::string> PortDevicePath(std::int32_t portNumber);

// The reverse: the port number of a device node name ("ttyUSB0" gives 33), or
// nothing when the name belongs to no family or its index is outside the
// block. Indexes are plain decimal without leading zeros, as the kernel
// names its nodes.
std::optional<std::int32_t> PortNumberOfNode(std::string_view nodeName);

// The port number of a device path directly under the device root
// ("/dev/ttyUSB0" gives 33), or nothing.
std::optional<std::int32_t> PortNumberOfDevicePath(std::string_view devicePath);

// The number of a port name "COMn" (n decimal, 1 or more, no leading zero,
// at most 11 characters in all), or nothing.
std::optional<std::int32_t> ComNameNumber(std::string_view portName);

// What a driver opens for a port name: an absolute path ("/dev/ttyUSB0") as it
// stands; "COMn" through the table; nothing for any other name.
std::optional<std::string> ResolvePortName(std::string_view portName);

}  // namespace ktrb
