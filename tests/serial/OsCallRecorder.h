#pragma once

// Test seam: what a program asks of the OS for its serial lines. A small
// shared library that the test executable links before the C library, so
// that its tcsetattr, tcflush and ioctl stand in front of libc's for the
// whole process (the driver included). It records every line-settings call,
// purge, modem-line call and serial-flags call per descriptor, and answers
// the modem-line calls (TIOCMBIS, TIOCMBIC, TIOCMSET, TIOCMGET) and the
// serial flags (TIOCGSERIAL, TIOCSSERIAL) as a serial port would, where a
// pty would refuse them. Lines start low after Reset, so that only the
// program's own calls raise them; the serial flags start as Reset says.

#include <termios.h>

#include <vector>

namespace ktrb::oscalls {

enum class Call {
    SetAttr,      // tcsetattr: settings holds what was asked
    Flush,        // tcflush: arg is the queue selector
    ModemRaise,   // TIOCMBIS: arg is the lines given
    ModemLower,   // TIOCMBIC
    ModemAssign,  // TIOCMSET
    ModemGet,     // TIOCMGET
    GetSerial,    // TIOCGSERIAL: arg is the flags reported
    SetSerial,    // TIOCSSERIAL: arg is the flags asked for
};

struct Event {
    Call call;
    termios settings{};
    int arg = 0;
    int linesAfter = 0;  // the modem lines after the call
};

// How TIOCGSERIAL and TIOCSSERIAL are answered.
struct SerialDriver {
    bool knowsSerialFlags = true;  // false: refuses both, as a pty does (ENOTTY)
    bool refusesChanges = false;   // TIOCSSERIAL fails with EPERM, as some drivers do for users
    int flags = 0;                 // the ASYNC_* flags every descriptor starts with
};

// Starts a fresh record, all lines low, the serial flags as `serial` says.
void Reset(SerialDriver serial = {});

// The calls made on one descriptor since the last Reset, in order.
std::vector<Event> CallsOn(int fd);

// The modem lines of a descriptor as they stand.
int Lines(int fd);

// The serial flags of a descriptor as they stand.
int SerialFlags(int fd);

// Whether the recorder stands in front of the C library (a call went through it).
bool Active();

}  // namespace ktrb::oscalls
