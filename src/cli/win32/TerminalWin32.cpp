#include <conio.h>
#include <io.h>
#include <stdio.h>
#include <windows.h>

#include <iostream>

#include "cli/Terminal.h"

namespace ktrb::cli {

namespace {

constexpr DWORD kInterruptPollMs = 50;  // how often the wait for Enter looks for Ctrl-C

}  // namespace

namespace {

// The C stream behind standard output or standard error; nullptr for any other stream.
FILE* FileOf(const std::ostream& stream)
{
    if (&stream == &std::cout) return stdout;
    if (&stream == &std::cerr) return stderr;
    return nullptr;
}

// The console behind such a stream, or INVALID_HANDLE_VALUE.
HANDLE ConsoleOf(const std::ostream& stream)
{
    FILE* file = FileOf(stream);
    if (file == nullptr || ::_isatty(::_fileno(file)) == 0) return INVALID_HANDLE_VALUE;
    return reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
}

}  // namespace

bool IsTerminal(const std::ostream& stream)
{
    FILE* file = FileOf(stream);
    return file != nullptr && ::_isatty(::_fileno(file)) != 0;
}

int TerminalColumns(const std::ostream& stream)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    const HANDLE console = ConsoleOf(stream);
    if (console == INVALID_HANDLE_VALUE || !::GetConsoleScreenBufferInfo(console, &info)) return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

// Consoles before Windows 10 know no escape sequences, and later ones only
// once asked.
bool EnableCursorMovement(const std::ostream& stream)
{
    const HANDLE console = ConsoleOf(stream);
    DWORD mode = 0;
    if (console == INVALID_HANDLE_VALUE || !::GetConsoleMode(console, &mode)) return false;
    if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
    return ::SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool ReaderGone(const std::ostream&) { return false; }  // a closed pipe fails the write itself

bool IsTerminal(const std::istream& stream) { return &stream == &std::cin && ::_isatty(::_fileno(stdin)) != 0; }

// The console's keys, one at a time: Enter ends the wait.
EnterWait WaitForEnter(const std::atomic<bool>& interrupted)
{
    for (;;) {
        if (interrupted) return EnterWait::Interrupted;
        if (!::_kbhit()) {
            ::Sleep(kInterruptPollMs);
            continue;
        }
        const int key = ::_getch();
        if (key == '\r' || key == '\n') return EnterWait::Pressed;
        if (key == 0x1A) return EnterWait::Closed;  // Ctrl-Z, the console's end of input
    }
}

}  // namespace ktrb::cli
