#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "cli/Terminal.h"

namespace ktrb::cli {

namespace {

constexpr int kInterruptPollMs = 50;  // how often the wait for Enter looks for Ctrl-C

}  // namespace

namespace {

// The descriptor behind standard output or standard error; -1 for any other stream.
int DescriptorOf(const std::ostream& stream)
{
    if (&stream == &std::cout) return STDOUT_FILENO;
    if (&stream == &std::cerr) return STDERR_FILENO;
    return -1;
}

}  // namespace

bool IsTerminal(const std::ostream& stream)
{
    const int fd = DescriptorOf(stream);
    return fd >= 0 && ::isatty(fd) == 1;
}

int TerminalColumns(const std::ostream& stream)
{
    winsize size{};
    const int fd = DescriptorOf(stream);
    if (fd < 0 || ::ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

bool EnableCursorMovement(const std::ostream& stream)
{
    return IsTerminal(stream);  // terminals here speak ANSI
}

bool ReaderGone(const std::ostream& stream)
{
    const int fd = DescriptorOf(stream);
    pollfd p{fd, 0, 0};
    return fd >= 0 && ::poll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLHUP)) != 0;
}

bool IsTerminal(const std::istream& stream) { return &stream == &std::cin && ::isatty(STDIN_FILENO) == 1; }

// A terminal in its usual line mode reports input only once a line is
// complete; the line is read whole, up to its line end.
EnterWait WaitForEnter(const std::atomic<bool>& interrupted)
{
    for (;;) {
        if (interrupted) return EnterWait::Interrupted;
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&input, 1, kInterruptPollMs);
        if (ready < 0 && errno != EINTR) return EnterWait::Closed;
        if (ready <= 0) continue;
        char c = 0;
        for (;;) {
            const ssize_t got = ::read(STDIN_FILENO, &c, 1);
            if (got < 0 && errno == EINTR) {
                if (interrupted) return EnterWait::Interrupted;
                continue;
            }
            if (got <= 0) return EnterWait::Closed;
            if (c == '\n') return EnterWait::Pressed;
        }
    }
}

}  // namespace ktrb::cli
