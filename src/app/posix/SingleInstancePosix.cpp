// The single-instance marker on POSIX: an exclusive flock that the kernel
// drops when the process ends, so no stale marker survives a crash.
#include "app/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace ktrb {

namespace {

constexpr mode_t kLockFileMode = 0600;  // the user's own marker

// $XDG_RUNTIME_DIR: per user and per login, removed at logout.
std::optional<std::string> RuntimeDirPath(const std::string& name)
{
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    if (dir == nullptr || dir[0] != '/') return std::nullopt;
    return std::string(dir) + "/" + name + ".lock";
}

// The temporary directory is shared: the user id keeps the name the user's own.
std::string TempDirPath(const std::string& name)
{
    std::error_code error;
    std::filesystem::path dir = std::filesystem::temp_directory_path(error);
    if (error) dir = "/tmp";
    return (dir / (name + "-" + std::to_string(::getuid()) + ".lock")).string();
}

// A regular file of this user's, never through a symbolic link; -1 otherwise.
int OpenLockFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kLockFileMode);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid()) {
        ::close(fd);  // someone else's file: it must not decide whether we run
        return -1;
    }
    return fd;
}

}  // namespace

SingleInstance::SingleInstance(const std::string& name)
{
    int fd = -1;
    if (const std::optional<std::string> path = RuntimeDirPath(name)) fd = OpenLockFile(*path);
    if (fd < 0) fd = OpenLockFile(TempDirPath(name));
    if (fd < 0) return;  // no marker can be made: run without the guard

    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        held_ = true;
        handle_ = fd;
        return;
    }
    anotherRuns_ = errno == EWOULDBLOCK;
    ::close(fd);
}

SingleInstance::~SingleInstance()
{
    if (handle_ >= 0) ::close(static_cast<int>(handle_));  // drops the lock
}

}  // namespace ktrb
