/*
 * Builds the pseudo-terminal pair the simulated radio serves from and the symbolic link that shows
 * its slave to the writer. Create opens the master, unlocks and names the slave, opens a slave
 * descriptor the link keeps for itself, makes both ends raw and the master non-blocking. UniqueFd
 * owns each descriptor, so a failed step closes whatever is already open. ReadLine reads the
 * writer's settings back through the master and turns the speed code into a number with the table.
 * PointLink and RemoveLinkTo swap and remove the link without touching anything that is not a
 * symbolic link.
 */
#include "sim/posix/PtyLink.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace ktrb::sim {

namespace {

// Reads errno when it is called, so it must come straight after the failing call, before anything
// else can change errno.
std::string ErrnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

// cfmakeraw turns off echo, line editing and signal characters. CLOCAL ignores the modem lines,
// CREAD enables the receiver. VMIN and VTIME at 0 make a read return at once with whatever is
// there, possibly nothing.
bool MakeRaw(int fd)
{
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) return false;
    cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    return tcsetattr(fd, TCSANOW, &settings) == 0;
}

struct SpeedEntry {
    speed_t code;
    int bitsPerSecond;
};

// The B constants are codes that need not equal the rates they stand for, so each rate is looked
// up here. A rate missing from the table reads as 0.
constexpr std::array kSpeeds{
    SpeedEntry{B50, 50},         SpeedEntry{B75, 75},         SpeedEntry{B110, 110},       SpeedEntry{B134, 134},
    SpeedEntry{B150, 150},       SpeedEntry{B200, 200},       SpeedEntry{B300, 300},       SpeedEntry{B600, 600},
    SpeedEntry{B1200, 1200},     SpeedEntry{B1800, 1800},     SpeedEntry{B2400, 2400},     SpeedEntry{B4800, 4800},
    SpeedEntry{B9600, 9600},     SpeedEntry{B19200, 19200},   SpeedEntry{B38400, 38400},   SpeedEntry{B57600, 57600},
    SpeedEntry{B115200, 115200}, SpeedEntry{B230400, 230400}, SpeedEntry{B460800, 460800}, SpeedEntry{B921600, 921600},
};

}  // namespace

UniqueFd::~UniqueFd()
{
    if (fd_ >= 0) ::close(fd_);
}

// The self check matters: without it a self-move would close the descriptor and then take back -1
// from Release.
UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.Release();
    }
    return *this;
}

// Leaves -1 behind so the destructor no longer closes the returned descriptor.
int UniqueFd::Release() { return std::exchange(fd_, -1); }

// Linear search over the table's 20 entries. For example B9600 gives 9600, and a code not listed
// gives 0.
int BitsPerSecond(unsigned speedCode)
{
    for (const auto& entry : kSpeeds) {
        if (entry.code == speedCode) return entry.bitsPerSecond;
    }
    return 0;
}

std::unique_ptr<PtyLink> PtyLink::Create(std::string& error)
{
    auto link = std::make_unique<PtyLink>();
    // O_NOCTTY keeps the pty from becoming this process's controlling terminal. O_CLOEXEC keeps
    // the descriptor out of child processes.
    link->master_ = UniqueFd(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!link->master_) {
        error = ErrnoText("posix_openpt");
        return nullptr;
    }
    const int master = link->master_.Get();
    // The slave cannot be opened until grantpt and unlockpt have both succeeded.
    if (grantpt(master) != 0 || unlockpt(master) != 0) {
        error = ErrnoText("grantpt/unlockpt");
        return nullptr;
    }
    char name[128];
    // The reentrant ptsname_r writes into the 128-byte buffer, so no static buffer is shared with
    // other threads.
    if (ptsname_r(master, name, sizeof name) != 0) {
        error = ErrnoText("ptsname_r");
        return nullptr;
    }
    link->slavePath_ = name;
    // O_NONBLOCK keeps the open itself from waiting. This descriptor stays open for the link's
    // whole life.
    link->ownSlave_ = UniqueFd(::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!link->ownSlave_) {
        error = ErrnoText("open " + link->slavePath_);
        return nullptr;
    }
    // A pty slave starts in cooked mode (echo, line editing); the radio's
    // line is raw from the start, whatever the writer does later.
    if (!MakeRaw(link->ownSlave_.Get()) || !MakeRaw(master)) {
        error = ErrnoText("raw mode on " + link->slavePath_);
        return nullptr;
    }
    // The master is made non-blocking only after the raw settings, so its reads and writes then
    // return EAGAIN instead of waiting.
    const int flags = fcntl(master, F_GETFL);
    if (flags < 0 || fcntl(master, F_SETFL, flags | O_NONBLOCK) != 0) {
        error = ErrnoText("non-blocking master");
        return nullptr;
    }
    return link;
}

// When tcgetattr fails, the default LineSettings come back. For a writer at 9600 8N1 this gives
// 9600, 1 stop bit and eightNoParity true. Only the output speed is read.
LineSettings PtyLink::ReadLine() const
{
    termios settings{};
    LineSettings line;
    if (tcgetattr(master_.Get(), &settings) != 0) return line;
    line.bitsPerSecond = BitsPerSecond(cfgetospeed(&settings));
    line.stopBits = (settings.c_cflag & CSTOPB) != 0 ? 2 : 1;
    line.eightNoParity = (settings.c_cflag & CSIZE) == CS8 && (settings.c_cflag & PARENB) == 0;
    return line;
}

int PtyLink::PendingForWriter() const
{
    int count = 0;
    // FIONREAD on the slave counts the bytes queued toward the writer. A failed ioctl reads as 0
    // pending.
    if (ioctl(ownSlave_.Get(), FIONREAD, &count) != 0) return 0;
    return count;
}

long PtyLink::WriteSome(const std::uint8_t* bytes, std::size_t count) const
{
    const ssize_t written = ::write(master_.Get(), bytes, count);
    // A full buffer (EAGAIN) or an interrupted write counts as 0 written, so the caller can wait
    // and retry. Any other error gives -1.
    if (written < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
    return static_cast<long>(written);
}

bool PointLink(const std::string& linkPath, const std::string& target, std::string& error)
{
    struct stat existing {};
    // lstat does not follow the link, so an existing link is replaced whatever it points to. A
    // missing path passes this check, and any other kind of file is refused.
    if (lstat(linkPath.c_str(), &existing) == 0 && !S_ISLNK(existing.st_mode)) {
        error = linkPath + " exists and is not a symbolic link; not replacing it";
        return false;
    }
    // Make the new link beside the old one and rename it over: the path never
    // goes missing while a writer may be opening it.
    const std::string temporary = linkPath + ".sim-" + std::to_string(getpid());
    ::unlink(temporary.c_str());
    if (::symlink(target.c_str(), temporary.c_str()) != 0) {
        error = ErrnoText("symlink " + temporary);
        return false;
    }
    // rename replaces linkPath in one step. On failure the temporary link is removed so nothing is
    // left behind.
    if (::rename(temporary.c_str(), linkPath.c_str()) != 0) {
        error = ErrnoText("rename to " + linkPath);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

void RemoveLinkTo(const std::string& linkPath, const std::string& target)
{
    char buffer[4096];
    // readlink does not end the text with a NUL, so its length bounds the string. The link is
    // removed only while it still leads to target, so a link that another radio has re-pointed
    // stays in place. A missing path or one that is not a link fails readlink and is left alone.
    const ssize_t length = ::readlink(linkPath.c_str(), buffer, sizeof buffer);
    if (length < 0 || std::string(buffer, static_cast<std::size_t>(length)) != target) return;
    ::unlink(linkPath.c_str());
}

}  // namespace ktrb::sim
