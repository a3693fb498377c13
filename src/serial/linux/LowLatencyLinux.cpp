#include "serial/posix/LowLatency.h"

#include <linux/serial.h>
#include <sys/ioctl.h>

namespace ktrb {

void RequestLowLatency(int fd)
{
    serial_struct info{};
    if (ioctl(fd, TIOCGSERIAL, &info) != 0) {
        return;  // a pty or a driver without serial_struct: nothing to tune
    }
    if ((info.flags & ASYNC_LOW_LATENCY) != 0) {
        return;
    }
    info.flags |= ASYNC_LOW_LATENCY;
    (void)ioctl(fd, TIOCSSERIAL, &info);  // refused by some drivers; harmless
}

}  // namespace ktrb
