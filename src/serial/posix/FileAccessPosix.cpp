#include "serial/FileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace ktrb {

namespace {

constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;  // a file with none of these is read-only

}  // namespace

std::optional<std::string> ReadSmallRegularFile(const std::string& path, std::size_t maxBytes)
{
    // The type first, without opening anything: opening a device (a link to
    // a tty) would already raise its DTR and RTS. The name's links are
    // resolved here, and the file they end at is opened without following
    // any further link and compared with what was looked at.
    char resolved[PATH_MAX];
    struct stat looked {};
    if (::realpath(path.c_str(), resolved) == nullptr || ::lstat(resolved, &looked) != 0 || !S_ISREG(looked.st_mode)) {
        return std::nullopt;
    }
    // Non-blocking, so that a pipe put there meanwhile cannot hold the
    // program up before it is seen to be no regular file.
    const int fd = ::open(resolved, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    std::optional<std::string> content;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_dev == looked.st_dev &&
        info.st_ino == looked.st_ino) {
        std::string bytes(maxBytes, '\0');
        std::size_t got = 0;
        for (;;) {
            const ssize_t n = ::read(fd, bytes.data() + got, maxBytes - got);
            if (n > 0) {
                got += static_cast<std::size_t>(n);
                if (got < maxBytes) continue;
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0) {
                break;  // a read error: the file cannot be read
            }
            bytes.resize(got);
            content = std::move(bytes);
            break;
        }
    }
    ::close(fd);
    return content;
}

bool MayReplaceFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & kAnyWrite) != 0 && ::access(path.c_str(), W_OK) == 0;
}

bool FlushFileToDisk(std::FILE* file) { return ::fsync(::fileno(file)) == 0; }

}  // namespace ktrb
