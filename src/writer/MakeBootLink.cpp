/*
 * Builds a boot link, using the system's serial ports when no factory is given.
 */
#include "writer/MakeBootLink.h"

#include "serial/TCRsDrv.h"

namespace ktrb {

std::unique_ptr<BootLink> MakeBootLink(ProgramState& state, Host& host, PortFactory ports)
{
    return std::make_unique<BootLink>(state, host, ports ? std::move(ports) : SystemPortFactory());
}

}  // namespace ktrb
