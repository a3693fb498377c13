// ktrb583.exe: the desktop program on Windows. Refuses to run beside another
// copy, then creates the one main window and runs the message loop until
// that window closes.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/InformationRequest.h"
#include "app/SingleInstance.h"
#include "shell/win32/LocaleDates.h"
#include "shell/win32/MessagePump.h"
#include "shell/win32/TfrmMain.h"

int main(int argc, char* argv[])
{
    // A GUI program has no console of its own; --help and --version go to
    // whatever standard output it was given.
    if (ktrb::AnswerInformationRequest(argc, argv, stdout)) return 0;

    // Another copy runs: end at once, showing nothing. The mutex stays ours
    // until the process ends.
    const ktrb::SingleInstance instance;
    if (instance.AnotherInstanceRuns()) return 0;

    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES |
                                                                          ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    // The folder chooser is a COM object of the shell.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);

    // Only the first argument has a meaning; the window reads it. The C
    // runtime gives the arguments in the ANSI code page, as the window's texts are.
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    ktrb::MainPresenterOptions options;
    options.dateFormat = ktrb::LocaleDateTextFormat();
    {
        ktrb::TfrmMain window(std::move(arguments), std::move(options));
        if (window.Handle() != nullptr) {
            ShowWindow(window.Handle(), SW_SHOWDEFAULT);
            UpdateWindow(window.Handle());
            MSG message;
            while (GetMessageW(&message, nullptr, 0, 0) > 0) ktrb::DispatchWindowMessage(message);
        }
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return 0;
}
