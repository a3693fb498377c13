// Port discovery on POSIX systems other than Linux: nothing is known about
// the machine's ports, so none is listed and the start-up probe tries COM1
// to COM10 through the port map, as on Windows. A port can still be named
// by number or by device path.
#include "serial/ComPorts.h"

namespace ktrb {

void ListComPorts(std::vector<std::string>& list) { list.clear(); }

std::vector<ComPortEntry> ListComPortEntries() { return {}; }

std::vector<std::string> ConsolePortsLeftOut() { return {}; }

std::vector<std::int32_t> StartupProbePorts() { return ClassicProbeOrder(); }

bool IsExcludedPort(const std::string&) { return false; }

std::string FindPciFriendlyName(const std::string&, const std::string&) { return {}; }

std::string FindModemPortName(const std::string&, const std::string&) { return {}; }

}  // namespace ktrb
