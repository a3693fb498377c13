#pragma once

#include <windows.h>

namespace ktrb {

// Dispatches one message as the program's loops all do: a key for one of
// the program's windows first goes to that window's dialog navigation (Tab,
// the Alt shortcuts, Space and Enter on buttons).
void DispatchWindowMessage(MSG& message);

// Dispatches every message waiting now. False when WM_QUIT was among them;
// it is posted again for the main loop.
bool DispatchWaitingMessages();

}  // namespace ktrb
