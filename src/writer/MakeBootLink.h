#pragma once

#include <memory>

#include "radio/BootLink.h"
#include "radio/Host.h"
#include "serial/Port.h"
#include "state/ProgramState.h"

namespace ktrb {

// The one place where a writer makes its boot link: over this state and
// host, on ports from this factory (empty: the system's serial driver).
std::unique_ptr<BootLink> MakeBootLink(ProgramState& state, Host& host, PortFactory ports = {});

}  // namespace ktrb
