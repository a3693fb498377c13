// The recorder behind OsCallRecorder.h. Each wrapped function records, then
// calls the C library's own (found with dlsym(RTLD_NEXT)), except the
// modem-line ioctls, which it answers itself.
#include "serial/OsCallRecorder.h"

#include <dlfcn.h>
#include <linux/serial.h>
#include <sys/ioctl.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <map>
#include <mutex>
#include <optional>

namespace ktrb::oscalls {

namespace {

// Each store is a function-local static, built on its first call, so it is ready whenever a
// wrapper first runs; this one mutex guards all four stores below.
std::mutex& Guard()
{
    static std::mutex guard;
    return guard;
}
// The events of each descriptor, in the order the wrappers saw them.
std::map<int, std::vector<Event>>& Record()
{
    static std::map<int, std::vector<Event>> record;
    return record;
}
// The modem-line bits of each descriptor. Reading through operator[] creates an entry at 0, which
// is why a descriptor nobody touched reads as all lines low.
std::map<int, int>& LineState()
{
    static std::map<int, int> lines;
    return lines;
}
// The serial flags of each descriptor. An entry is created with try_emplace from the driver's
// starting flags the first time a descriptor is asked about.
std::map<int, int>& FlagState()
{
    static std::map<int, int> flags;
    return flags;
}
SerialDriver& Serial()
{
    static SerialDriver serial;
    return serial;
}
// Set by Note outside the lock; being atomic lets Active read it from any thread.
std::atomic<bool> used{false};

template <typename Function>
Function Real(const char* name)
{
    // RTLD_NEXT finds the next definition after this library in search order, here the C
    // library's. Callers keep the result in a function-local static, so each name is looked up
    // once.
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

void Note(int fd, Event event)
{
    // Stamps linesAfter under the lock, so for a modem call it shows the state after the change,
    // since ModemCall updates the lines before calling Note.
    used = true;
    std::lock_guard<std::mutex> lock(Guard());
    event.linesAfter = LineState()[fd];
    Record()[fd].push_back(event);
}

// A modem-line request, answered as a serial port does; nothing for other requests.
bool ModemCall(int fd, unsigned long request, int* lines)
{
    // The default case returns before call is read, so it is never used unset.
    Call call;
    switch (request) {
        case TIOCMBIS: call = Call::ModemRaise; break;
        case TIOCMBIC: call = Call::ModemLower; break;
        case TIOCMSET: call = Call::ModemAssign; break;
        case TIOCMGET: call = Call::ModemGet; break;
        default: return false;
    }
    Event event{call};
    {
        std::lock_guard<std::mutex> lock(Guard());
        int& state = LineState()[fd];
        if (call == Call::ModemGet) {
            *lines = state;
        } else {
            event.arg = *lines;
            state = call == Call::ModemRaise ? (state | *lines) : call == Call::ModemLower ? (state & ~*lines) : *lines;
        }
    }
    // Called after the block's lock is released, because Note takes the same non-recursive mutex.
    Note(fd, event);
    return true;
}

// A serial-flags request, answered as the configured driver does: its
// result (0, or -1 with errno set); nothing for other requests.
std::optional<int> SerialCall(int fd, unsigned long request, serial_struct* info)
{
    if (request != TIOCGSERIAL && request != TIOCSSERIAL) {
        return std::nullopt;
    }
    Event event{request == TIOCGSERIAL ? Call::GetSerial : Call::SetSerial};
    int error = 0;
    {
        std::lock_guard<std::mutex> lock(Guard());
        const SerialDriver& serial = Serial();
        // try_emplace leaves flags already stored alone, so a TIOCSSERIAL change survives later
        // calls until Reset.
        int& flags = FlagState().try_emplace(fd, serial.flags).first->second;
        // A refused request is still recorded, with arg left at 0.
        if (!serial.knowsSerialFlags) {
            error = ENOTTY;
        } else if (event.call == Call::GetSerial) {
            *info = serial_struct{};
            info->flags = flags;
            event.arg = flags;
        } else {
            // The requested flags are recorded even when the change is refused with EPERM.
            event.arg = info->flags;
            if (serial.refusesChanges) {
                error = EPERM;
            } else {
                flags = info->flags;
            }
        }
    }
    Note(fd, event);
    if (error != 0) {
        errno = error;
        return -1;
    }
    return 0;
}

}  // namespace

// Clears the record and all state but leaves used set, so Active stays true once any call went
// through.
void Reset(SerialDriver serial)
{
    std::lock_guard<std::mutex> lock(Guard());
    Record().clear();
    LineState().clear();
    FlagState().clear();
    Serial() = serial;
}

std::vector<Event> CallsOn(int fd)
{
    std::lock_guard<std::mutex> lock(Guard());
    const auto found = Record().find(fd);
    // Returns a copy, so the caller reads it without holding the lock.
    return found == Record().end() ? std::vector<Event>() : found->second;
}

int Lines(int fd)
{
    std::lock_guard<std::mutex> lock(Guard());
    // An unknown descriptor gets an entry at 0 here, the same as in Note.
    return LineState()[fd];
}

int SerialFlags(int fd)
{
    std::lock_guard<std::mutex> lock(Guard());
    return FlagState().try_emplace(fd, Serial().flags).first->second;
}

bool Active() { return used; }

}  // namespace ktrb::oscalls

using ktrb::oscalls::Call;
using ktrb::oscalls::Event;

extern "C" {

int tcsetattr(int fd, int when, const termios* settings) noexcept
{
    // The request is recorded before the real call, so it appears even when the C library's call
    // fails.
    Event event{Call::SetAttr};
    event.settings = *settings;
    ktrb::oscalls::Note(fd, event);
    static const auto real = ktrb::oscalls::Real<int (*)(int, int, const termios*)>("tcsetattr");
    return real(fd, when, settings);
}

int tcflush(int fd, int queue) noexcept
{
    Event event{Call::Flush};
    event.arg = queue;
    ktrb::oscalls::Note(fd, event);
    static const auto real = ktrb::oscalls::Real<int (*)(int, int)>("tcflush");
    return real(fd, queue);
}

// One pointer-sized argument is taken for every request. Modem-line requests are answered with 0,
// then serial-flag requests, and only other requests reach the C library's ioctl.
int ioctl(int fd, unsigned long request, ...) noexcept
{
    va_list args;
    va_start(args, request);
    void* argument = va_arg(args, void*);
    va_end(args);
    if (ktrb::oscalls::ModemCall(fd, request, static_cast<int*>(argument))) {
        return 0;
    }
    if (const auto result = ktrb::oscalls::SerialCall(fd, request, static_cast<serial_struct*>(argument))) {
        return *result;
    }
    static const auto real = ktrb::oscalls::Real<int (*)(int, unsigned long, ...)>("ioctl");
    // Forwards only the one argument read above.
    return real(fd, request, argument);
}

}  // extern "C"
