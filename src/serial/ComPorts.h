#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "serial/ComPortRules.h"

namespace ktrb {

// The machine's serial ports, as the configuration dialog offers them. Only
// the OS's device information is read; no port is ever opened (opening one
// toggles DTR and RTS). One implementation per OS: linux/ reads sysfs under
// KTRB583_SYSFS_ROOT (default /sys) and leaves out the kernel's consoles
// (also from KTRB583_PROC_ROOT's consoles, default /proc), win32/ the registry.

// Empties list, then fills it with the entry texts in display order.
void ListComPorts(std::vector<std::string>& list);

// The same ports with what is known about each, in the same order.
std::vector<ComPortEntry> ListComPortEntries();

// The serial ports left out of the list because they are the kernel's
// console, as "COM1 (/dev/ttyS0)"; empty where the system has no such rule.
std::vector<std::string> ConsolePortsLeftOut();

// The ports the start-up probe tries, in this order. Linux: the listed ports
// with a cable kind, then the other listed ports among COM1 to COM10 (never a
// port that is not listed, such as the kernel's console). Windows: COM1 to
// COM10, listed or not.
std::vector<std::int32_t> StartupProbePorts();

// Whether a port must be left out: it belongs to a PCI device or to a modem,
// or (Windows) a value met in the searches could not be read as a string.
bool IsExcludedPort(const std::string& portName);

// The text that shows portName to belong to a PCI device, or "" when it does
// not. Windows: the matching FriendlyName under root (a key below
// HKEY_LOCAL_MACHINE). Linux: the PCI address of the port's bus device; root
// is the sysfs root.
std::string FindPciFriendlyName(const std::string& root, const std::string& portName);

// portName when it is a modem's port, or "". Windows: the matching PORTNAME
// under root. Linux: decided by the kernel driver behind the port; root is
// the sysfs root.
std::string FindModemPortName(const std::string& root, const std::string& portName);

}  // namespace ktrb
