#include "serial/posix/UucpLock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "serial/posix/RemoveOnSignal.h"

namespace ktrb {

namespace {

constexpr const char* kLockDirsVariable = "KTRB583_LOCK_DIRS";  // replaces the folders below
constexpr const char* kDefaultLockDirs[] = {"/run/lock", "/var/lock"};
constexpr const char* kLockPrefix = "LCK..";       // before the node's name
constexpr const char* kTemporaryPrefix = "LTMP.";  // our lock file before it is linked in place
constexpr mode_t kLockMode = 0644;                 // anyone may read who holds it
constexpr std::size_t kLockFileMax = 64;           // bytes read of a lock file, more than any pid takes
constexpr int kCreateTries = 2;                    // the second after removing a stale file

// The pid in the text form ("%10d\n", padding optional), or nothing.
std::optional<pid_t> TextPid(const char* content)
{
    char* end = nullptr;
    errno = 0;
    const long pid = std::strtol(content, &end, 10);  // leading blanks allowed, as HDB pads
    if (end == content || errno != 0 || pid <= 0 || pid > INT_MAX) {
        return std::nullopt;
    }
    for (; *end != '\0'; ++end) {
        if (*end != '\n' && *end != ' ' && *end != '\t') {
            return std::nullopt;
        }
    }
    return static_cast<pid_t>(pid);
}

// The pid a lock file names, or nothing when it cannot be read or names none.
// Text is tried first: "851\n" is four bytes too, and no real pid written as
// a native int reads as digits and a newline.
std::optional<pid_t> LockPid(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return std::nullopt;
    }
    char content[kLockFileMax + 1] = {};
    const ssize_t got = ::read(fd, content, kLockFileMax);
    ::close(fd);
    if (got <= 0) {
        return std::nullopt;
    }
    if (const std::optional<pid_t> pid = TextPid(content)) {
        return pid;
    }
    if (got == static_cast<ssize_t>(sizeof(std::int32_t))) {
        std::int32_t binary = 0;  // the old binary form: the pid as a native int
        std::memcpy(&binary, content, sizeof binary);
        return binary > 0 ? std::optional<pid_t>(binary) : std::nullopt;
    }
    return std::nullopt;
}

bool IsAlive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// A live owner other than us, or nothing.
std::optional<LockOwner> LiveForeignOwner(const std::string& path)
{
    const std::optional<pid_t> pid = LockPid(path);
    if (!pid || *pid == ::getpid() || !IsAlive(*pid)) {
        return std::nullopt;
    }
    return LockOwner{*pid, path};
}

// Writes our pid, HDB style, into a fresh file of its own.
bool WriteOwnLockFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kLockMode);
    if (fd < 0) {
        return false;
    }
    char content[16];
    const int length = std::snprintf(content, sizeof content, "%10d\n", static_cast<int>(::getpid()));
    const bool written = ::fchmod(fd, kLockMode) == 0 && ::write(fd, content, length) == length;
    return ::close(fd) == 0 && written;
}

// Our lock file in one folder: written aside, then linked in place, which
// fails when the name is taken. "" when this folder takes none.
std::string CreateIn(const std::string& folder, const std::string& lockName, std::optional<LockOwner>& owner)
{
    const std::string path = folder + "/" + lockName;
    // Per port and process: two writers of one process may lock two ports at once.
    const std::string temporary = folder + "/" + kTemporaryPrefix + lockName + "." + std::to_string(::getpid());
    ::unlink(temporary.c_str());  // left by a process of our pid that died
    if (!WriteOwnLockFile(temporary)) {
        return {};
    }
    std::string made;
    for (int attempt = 0; attempt < kCreateTries; ++attempt) {
        if (::link(temporary.c_str(), path.c_str()) == 0) {
            made = path;
            RememberForRemoval(made);  // a program that a signal ends at once takes it along
            break;
        }
        if (errno != EEXIST) {
            break;
        }
        owner = LiveForeignOwner(path);
        if (owner) {
            break;
        }
        ::unlink(path.c_str());  // stale, or an old one of our own pid
    }
    ::unlink(temporary.c_str());
    return made;
}

}  // namespace

std::vector<std::string> LockFolders()
{
    std::vector<std::string> candidates;
    if (const char* listed = std::getenv(kLockDirsVariable)) {
        std::string rest = listed;
        std::size_t start = 0;
        while (start <= rest.size()) {
            const std::size_t colon = std::min(rest.find(':', start), rest.size());
            if (colon > start) {
                candidates.push_back(rest.substr(start, colon - start));
            }
            start = colon + 1;
        }
    } else {
        candidates.assign(std::begin(kDefaultLockDirs), std::end(kDefaultLockDirs));
    }
    std::vector<std::string> folders;
    std::set<std::string> seen;
    for (const std::string& folder : candidates) {
        char resolved[PATH_MAX];
        const std::string real = ::realpath(folder.c_str(), resolved) != nullptr ? resolved : folder;
        if (seen.insert(real).second) {
            folders.push_back(folder);
        }
    }
    return folders;
}

std::string LockFileName(const std::string& devicePath)
{
    char resolved[PATH_MAX];
    const std::string real = ::realpath(devicePath.c_str(), resolved) != nullptr ? resolved : devicePath;
    return kLockPrefix + real.substr(real.rfind('/') + 1);
}

std::optional<LockOwner> FindLockOwner(const std::string& lockName)
{
    for (const std::string& folder : LockFolders()) {
        if (std::optional<LockOwner> owner = LiveForeignOwner(folder + "/" + lockName)) {
            return owner;
        }
    }
    return std::nullopt;
}

std::string CreateLockFile(const std::string& lockName, std::optional<LockOwner>& owner)
{
    owner.reset();
    for (const std::string& folder : LockFolders()) {
        const std::string made = CreateIn(folder, lockName, owner);
        if (!made.empty() || owner) {
            return made;
        }
    }
    return {};
}

bool RemoveStaleLockFile(const LockOwner& owner)
{
    if (LockPid(owner.path) != owner.pid) {
        return true;  // replaced or removed meanwhile: not that lock any more
    }
    return ::unlink(owner.path.c_str()) == 0 || errno == ENOENT;
}

void RemoveLockFile(const std::string& path)
{
    if (!path.empty() && LockPid(path) == ::getpid()) {
        ::unlink(path.c_str());
    }
    ForgetForRemoval(path);
}

}  // namespace ktrb
