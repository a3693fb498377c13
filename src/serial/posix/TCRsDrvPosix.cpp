// TCRsDrv on POSIX termios. Each step mirrors the Win32 call it replaces, and
// failures carry the text of that Win32 step, so that callers see one set of
// LastError texts on every system; the errno text goes to SystemError.

#include "serial/TCRsDrv.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#include "serial/PortMap.h"
#include "serial/posix/LowLatency.h"
#include "serial/posix/PortHolders.h"
#include "serial/posix/UucpLock.h"

namespace ktrb {

namespace {

constexpr const char* kHeldBy = "in use by ";    // SystemError of a port another process holds open
constexpr const char* kLockedBy = "locked by ";  // ... or holds a UUCP lock file on
// After kLockedBy's text, when the lock's process cannot be looked into.
constexpr const char* kUnseenOwner = " (whether that process uses the port cannot be seen: another user's?)";

// A write that makes no progress at all for this long has failed: nothing
// throttles our output (no flow control), so only a dead device stalls.
constexpr int kSendStallMs = 30000;

struct RateEntry {
    std::uint32_t rate;
    speed_t code;
};

// The bit rates termios can name.
constexpr RateEntry kRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},
#ifdef B460800
    {460800, B460800},
#endif
#ifdef B500000
    {500000, B500000},   {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000},
    {4000000, B4000000},
#endif
};

std::optional<speed_t> RateCode(std::uint32_t rate)
{
    for (const RateEntry& entry : kRates) {
        if (entry.rate == rate) {
            return entry.code;
        }
    }
    return std::nullopt;
}

std::optional<tcflag_t> ByteSizeFlags(std::uint8_t bits)
{
    switch (bits) {
        case 5: return CS5;
        case 6: return CS6;
        case 7: return CS7;
        case 8: return CS8;
        default: return std::nullopt;
    }
}

// Mark and space parity need CMSPAR (Linux); where termios lacks it they are
// refused as unsupported.
#ifdef CMSPAR
constexpr std::optional<tcflag_t> kMarkParity = PARENB | PARODD | CMSPAR;
constexpr std::optional<tcflag_t> kSpaceParity = PARENB | CMSPAR;
#else
constexpr std::optional<tcflag_t> kMarkParity = std::nullopt;
constexpr std::optional<tcflag_t> kSpaceParity = std::nullopt;
#endif

// Parity codes: 0 none, 1 odd, 2 even, 3 mark, 4 space (low byte only).
std::optional<tcflag_t> ParityFlags(std::int32_t code)
{
    switch (code & 0xFF) {
        case 0: return tcflag_t{0};
        case 1: return tcflag_t{PARENB | PARODD};
        case 2: return tcflag_t{PARENB};
        case 3: return kMarkParity;
        case 4: return kSpaceParity;
        default: return std::nullopt;
    }
}

// Stop-bits codes: 0 one, 1 one and a half, 2 two (low byte only). termios
// knows no one and a half: it becomes two.
std::optional<tcflag_t> StopBitsFlags(std::int32_t code)
{
    switch (code & 0xFF) {
        case 0: return tcflag_t{0};
        case 1:
        case 2: return tcflag_t{CSTOPB};
        default: return std::nullopt;
    }
}

std::string OwnerText(const LockOwner& owner) { return DescribeHolder(PortHolder{owner.pid, ProcessName(owner.pid)}); }

std::string LockedText(const LockOwner& owner) { return kLockedBy + OwnerText(owner) + ", lock file " + owner.path; }

int FdOf(const TCRsDrv& driver) { return static_cast<int>(driver.Handle); }

// Records a failure: the documented text and the system's reason.
void Fail(TCRsDrv& driver, const char* text, int code, const std::string& reason = {})
{
    driver.LastError = text;
    driver.SystemErrorCode = code;
    driver.SystemError = reason.empty() && code != 0 ? std::strerror(code) : reason;
}

// A modem-control ioctl; ptys refuse these (ENOTTY, on old kernels EINVAL),
// which is no failure.
bool SetModemLines(int fd, unsigned long request, int lines)
{
    if (ioctl(fd, request, &lines) == 0) {
        return true;
    }
    return errno == ENOTTY || errno == EINVAL;
}

// Whether the other end has gone away: a pty whose master was closed, a USB
// adapter that was pulled out (the tty was hung up).
bool HungUp(int fd)
{
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) {
        return false;
    }
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// A lock file whose pid now belongs to a program that does not have the
// port open (the pid was reused) is stale: it is removed, and the driver's
// Notice says so. One whose process cannot be looked into keeps the port out.
bool ClearStaleLocks(TCRsDrv& driver, const std::string& lockName, const struct stat& node)
{
    for (std::optional<LockOwner> owner = FindLockOwner(lockName); owner; owner = FindLockOwner(lockName)) {
        const std::optional<bool> uses = ProcessUsesDevice(owner->pid, node);
        if (!uses) {
            Fail(driver, kPortOpenError, EBUSY, LockedText(*owner) + kUnseenOwner);
            return false;
        }
        if (*uses) {
            Fail(driver, kPortOpenError, EBUSY, LockedText(*owner));
            return false;
        }
        const std::string owned = OwnerText(*owner);
        if (!RemoveStaleLockFile(*owner)) {
            const int code = errno;
            Fail(driver, kPortOpenError, code,
                 kLockedBy + owned + ", lock file " + owner->path +
                     ", which does not use the port, but the lock file cannot be removed: " + std::strerror(code));
            return false;
        }
        driver.Notice += (driver.Notice.empty() ? "" : "; ") + std::string("removed the stale lock file ") +
                         owner->path + ": " + owned + " does not use the port";
    }
    return true;
}

}  // namespace

// What the driver holds on POSIX besides the descriptor.
struct TCRsDrv::SystemState {
    std::string lockFile;            // our UUCP lock file while the port is held, "" when none
    bool locked = false;             // the flock on the descriptor is ours
    std::optional<int> serialFlags;  // the port's serial flags before our low-latency request
};

TCRsDrv::TCRsDrv() : system_(std::make_unique<SystemState>()) {}

TCRsDrv::~TCRsDrv() { Close(); }

int TCRsDrv::ClaimPort()
{
    const std::optional<std::string> path = ResolvePortName(PortName);
    if (!path) {
        Fail(*this, kPortOpenError, ENODEV, "no serial device is known by this name");
        return 1;
    }
    // A port that another program holds is refused before anything touches
    // it, so that its line stays exactly as that program set it. flock and
    // TIOCEXCL below only keep out programs that come later.
    struct stat node {};
    if (::stat(path->c_str(), &node) != 0) {
        Fail(*this, kPortOpenError, errno);
        return 1;
    }
    if (S_ISCHR(node.st_mode) && SearchHolders) {
        if (const std::optional<PortHolder> holder = FindPortHolder(node)) {
            Fail(*this, kPortOpenError, EBUSY, kHeldBy + DescribeHolder(*holder));
            return 1;
        }
    }
    const std::string lockName = LockFileName(*path);
    if (!ClearStaleLocks(*this, lockName, node)) {
        return 1;
    }

    const int fd = ::open(path->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        Fail(*this, kPortOpenError, errno);
        return 1;
    }
    // Exclusive use: flock keeps out other instances (root included), TIOCEXCL
    // keeps out other programs that open the tty.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        ::close(fd);
        Fail(*this, kPortOpenError, code,
             code == EWOULDBLOCK ? "the port is in use by another program" : std::string());
        return 1;
    }
    if (ioctl(fd, TIOCEXCL) != 0) {
        const int code = errno;
        ::close(fd);  // also drops the lock
        Fail(*this, kPortOpenError, code, code == ENOTTY ? "not a serial device" : std::string());
        return 1;
    }
    // The UUCP lock file, for programs that honour them; where no lock folder
    // may be written, the port is used without one.
    std::optional<LockOwner> owner;
    system_->lockFile = CreateLockFile(lockName, owner);
    if (owner) {
        ioctl(fd, TIOCNXCL);
        ::close(fd);
        Fail(*this, kPortOpenError, EBUSY, LockedText(*owner));
        return 1;
    }
    Handle = fd;
    system_->locked = true;
    return 0;
}

int TCRsDrv::ApplyLineSettings()
{
    const int fd = FdOf(*this);
    // A failure releases the port again: a driver that failed to open holds nothing.
    auto release = [this, fd](const char* text, int code, const std::string& reason = {}) {
        if (system_->serialFlags) {
            RestoreLatency(fd, *system_->serialFlags);
            system_->serialFlags.reset();
        }
        ioctl(fd, TIOCNXCL);
        ::close(fd);  // also drops the flock
        RemoveLockFile(system_->lockFile);
        system_->lockFile.clear();
        system_->locked = false;
        Handle = kInvalidHandle;
        Fail(*this, text, code, reason);
        return 1;
    };

    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        return release(kSetupCommError, errno);
    }
    system_->serialFlags = RequestLowLatency(fd);
    tcflush(fd, TCIOFLUSH);  // like PurgeComm: outcome not checked

    // Reads return at once with what has arrived.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        return release(kSetCommTimeoutsError, errno);
    }

    // The line settings. Every flag is set here: raw bytes, no echo, no signals,
    // no flow control of either kind, receiver on, modem status ignored.
    const std::optional<speed_t> speed = RateCode(BaudRate);
    const std::optional<tcflag_t> size = ByteSizeFlags(ByteSize);
    const std::optional<tcflag_t> parity = ParityFlags(Parity);
    const std::optional<tcflag_t> stop = StopBitsFlags(StopBits);
    if (!speed) {
        return release(kSetCommStateError, EINVAL, "unsupported bit rate " + std::to_string(BaudRate));
    }
    if (!size || !parity || !stop) {
        return release(kSetCommStateError, EINVAL, "unsupported byte size, parity or stop bits");
    }
    tio.c_iflag = 0;
    tio.c_oflag = 0;
    tio.c_lflag = 0;
    tio.c_cflag = CREAD | CLOCAL | HUPCL | *size | *parity | *stop;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (cfsetispeed(&tio, *speed) != 0 || cfsetospeed(&tio, *speed) != 0) {
        return release(kSetCommStateError, errno);
    }
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        return release(kSetCommStateError, errno);
    }
    // tcsetattr succeeds when any part was applied: check that the port took
    // the bit rate (a USB adapter may keep its old one). Byte size and parity
    // are not checked: ptys always report 8 bits without parity.
    termios applied{};
    if (tcgetattr(fd, &applied) != 0) {
        return release(kSetCommStateError, errno);
    }
    if (cfgetospeed(&applied) != *speed) {
        return release(kSetCommStateError, EINVAL, "the port refused the bit rate " + std::to_string(BaudRate));
    }
    if (!SetModemLines(fd, TIOCMBIS, TIOCM_DTR | TIOCM_RTS)) {
        return release(kSetCommStateError, errno);
    }
    return 0;
}

void TCRsDrv::Close()
{
    if (!open_) {
        return;  // never opened, failed to open or closed: nothing is held
    }
    const int fd = FdOf(*this);
    SetModemLines(fd, TIOCMBIC, TIOCM_RTS);  // RTS first, then DTR
    SetModemLines(fd, TIOCMBIC, TIOCM_DTR);
    tcflush(fd, TCIOFLUSH);  // close never waits for queued output
    if (system_->serialFlags) {
        RestoreLatency(fd, *system_->serialFlags);  // the port is left as it was found
        system_->serialFlags.reset();
    }
    ioctl(fd, TIOCNXCL);  // TIOCEXCL outlives the descriptor otherwise
    if (system_->locked) {
        flock(fd, LOCK_UN);
        system_->locked = false;
    }
    ::close(fd);
    RemoveLockFile(system_->lockFile);
    system_->lockFile.clear();
    open_ = false;  // Handle keeps its value, as documented; it is never used again
}

void TCRsDrv::PurgeInput()
{
    if (open_) {
        tcflush(FdOf(*this), TCIFLUSH);
    }
}

int TCRsDrv::Send(const std::uint8_t* data, std::uint32_t count)
{
    ClearErrors();
    if (!open_) {
        Fail(*this, kInvalidHandleError, EBADF);
        return 1;
    }
    const int fd = FdOf(*this);
    std::uint32_t sent = 0;
    while (sent < count) {
        const std::uint32_t chunk = std::min(count - sent, OutQueueSize);
        std::uint32_t written = 0;
        auto lastProgress = std::chrono::steady_clock::now();
        // One chunk: the port may take it in parts; wait for room in between.
        while (written < chunk) {
            const ssize_t n = ::write(fd, data + sent + written, chunk - written);
            if (n > 0) {
                written += static_cast<std::uint32_t>(n);
                lastProgress = std::chrono::steady_clock::now();
                continue;
            }
            const int code = n < 0 ? errno : EIO;
            if (n < 0 && code == EINTR) {
                continue;
            }
            if (n < 0 && code != EAGAIN && code != EWOULDBLOCK) {
                Fail(*this, WriteFileError(written).c_str(), code);
                return 1;
            }
            const auto waited =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - lastProgress);
            const int left = kSendStallMs - static_cast<int>(waited.count());
            pollfd p{fd, POLLOUT, 0};
            const int ready = left > 0 ? poll(&p, 1, left) : 0;
            if (ready == 0 || (ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)) {
                const int reason = ready == 0 ? ETIMEDOUT : EIO;
                Fail(*this, WriteFileError(written).c_str(), reason);
                return 1;
            }
        }
        if (Trace != nullptr) {
            Trace->OnSent(data + sent, chunk, BaudRate);
        }
        sent += chunk;
    }
    return 0;
}

int TCRsDrv::ReadWaiting(std::uint32_t /*waiting*/, std::uint32_t wanted, std::uint8_t* buffer, std::uint32_t& got)
{
    got = 0;
    ssize_t n = 0;
    do {
        n = ::read(FdOf(*this), buffer, wanted);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        return 0;
    }
    if (n <= 0) {
        // read gives 0 on a tty only after a hang-up; EIO when the device is gone.
        Fail(*this, kReadFileError, n == 0 ? EIO : errno, n == 0 ? "the port has gone away (hang-up)" : std::string());
        return 1;
    }
    got = static_cast<std::uint32_t>(n);
    return 0;
}

std::int32_t TCRsDrv::InQueueCount()
{
    ClearErrors();
    if (!open_) {
        Fail(*this, kInvalidHandleError, EBADF);
        return -1;
    }
    const int fd = FdOf(*this);
    int waiting = 0;
    if (ioctl(fd, FIONREAD, &waiting) != 0) {
        Fail(*this, kClearCommError, errno);
        return -1;
    }
    // Nothing waiting on a port that has gone away is a failure, so that no
    // caller polls a dead port until its time-out.
    if (waiting == 0 && HungUp(fd)) {
        Fail(*this, kClearCommError, EIO, "the port has gone away (hang-up)");
        return -1;
    }
    return waiting;
}

bool TCRsDrv::WaitForInput(int milliseconds)
{
    if (!open_) {
        return false;
    }
    pollfd p{FdOf(*this), POLLIN, 0};
    const int ready = poll(&p, 1, std::max(milliseconds, 0));
    // A hang-up counts as input: the caller's next Receive reports it.
    return ready > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace ktrb
