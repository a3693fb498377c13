#pragma once

#include <string>

namespace ktrb {

// A sentence that tells the user what to do about a port error, from the
// error's text and the system's error number (0 when unknown); empty when
// there is no advice to give.
std::string PortErrorHint(const std::string& detail, int systemError);

}  // namespace ktrb
