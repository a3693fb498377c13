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

bool IsTerminal(const std::ostream& stream)
{
    return &stream == &std::cout && ::_isatty(::_fileno(stdout)) != 0;
}

bool IsTerminal(const std::istream& stream)
{
    return &stream == &std::cin && ::_isatty(::_fileno(stdin)) != 0;
}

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
