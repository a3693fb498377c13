// What every system's TCRsDrv does alike: Open in its two halves, claiming
// the port and applying the line settings, and Receive around the system's
// own read (posix/, win32/, web/).
#include "serial/TCRsDrv.h"

#include <algorithm>

namespace ktrb {

int TCRsDrv::Open(const std::string& portName)
{
    if (open_) {
        Close();  // one driver, one port: never leak the previous one
    }
    ClearErrors();
    Notice.clear();
    PortName = portName;
    Handle = kInvalidHandle;
    if (ClaimPort() != 0 || ApplyLineSettings() != 0) {
        return 1;
    }
    open_ = true;
    return 0;
}

int TCRsDrv::Receive(std::uint32_t count, std::uint8_t* buffer, std::uint32_t& readCount)
{
    ClearErrors();
    readCount = 0;
    const std::int32_t waiting = InQueueCount();
    if (waiting < 0) {
        return 1;
    }
    if (waiting == 0 || count == 0) {
        return 0;  // no read is issued for nothing
    }
    if (ReadWaiting(static_cast<std::uint32_t>(waiting), std::min(count, OutQueueSize), buffer, readCount) != 0) {
        readCount = 0;
        return 1;
    }
    if (readCount > 0 && Trace != nullptr) {
        Trace->OnReceived(buffer, readCount, BaudRate);
    }
    return 0;
}

}  // namespace ktrb
