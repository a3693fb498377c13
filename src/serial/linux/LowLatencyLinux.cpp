#include "serial/posix/LowLatency.h"

#include <linux/serial.h>
#include <sys/ioctl.h>

namespace ktrb {

std::optional<int> RequestLowLatency(int fd)
{
    serial_struct info{};
    if (ioctl(fd, TIOCGSERIAL, &info) != 0) {
        return std::nullopt;  // a pty or a driver without serial_struct: nothing to tune
    }
    if ((info.flags & ASYNC_LOW_LATENCY) != 0) {
        return std::nullopt;
    }
    const int previous = info.flags;
    info.flags |= ASYNC_LOW_LATENCY;
    if (ioctl(fd, TIOCSSERIAL, &info) != 0) {
        return std::nullopt;  // refused by some drivers; harmless
    }
    return previous;
}

void RestoreLatency(int fd, int previousFlags)
{
    serial_struct info{};
    if (ioctl(fd, TIOCGSERIAL, &info) != 0) {
        return;
    }
    // Only the bit we changed: anything else may have been changed since by its owner.
    info.flags = (info.flags & ~ASYNC_LOW_LATENCY) | (previousFlags & ASYNC_LOW_LATENCY);
    (void)ioctl(fd, TIOCSSERIAL, &info);
}

}  // namespace ktrb
