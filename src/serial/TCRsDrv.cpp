// What every system's TCRsDrv does alike: Open in its two halves, claiming
// the port and applying the line settings (posix/, win32/).
#include "serial/TCRsDrv.h"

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

}  // namespace ktrb
