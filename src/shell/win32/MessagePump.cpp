/*
 * Message dispatching shared by the program's message loops.
 */
#include "shell/win32/MessagePump.h"

namespace ktrb {

void DispatchWindowMessage(MSG& message)
{
    HWND top = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    // The root window gets the key, so navigation works from any child control; a message it
    // handles is not dispatched again.
    if (top != nullptr && IsDialogMessageW(top, &message)) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

bool DispatchWaitingMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        DispatchWindowMessage(message);
    }
    return true;
}

}  // namespace ktrb
