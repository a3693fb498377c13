#include "serial/AtomicFile.h"

#include <cerrno>
#include <filesystem>
#include <optional>
#include <random>
#include <system_error>

#include "serial/FileAccess.h"

namespace ktrb {

namespace {

namespace fs = std::filesystem;

constexpr int kTempSuffixDigits = 8;  // hexadecimal digits that make a temporary name unique
constexpr int kMaxLinks = 40;         // links followed before a chain counts as a loop, as the kernel does

// path + ".tmp-" + random hexadecimal digits: beside path, so the rename
// stays within one file system.
std::string TemporaryNameFor(const std::string& path)
{
    static constexpr char kHexDigits[] = "0123456789abcdef";
    std::random_device random;
    std::string name = path + ".tmp-";
    for (int i = 0; i < kTempSuffixDigits; ++i) {
        name += kHexDigits[random() % 16];
    }
    return name;
}

// The file a chain of symbolic links ends at (path itself when it is no
// link), whether it exists or not; nothing for a loop or an unreadable link.
std::optional<fs::path> LinkTarget(const fs::path& path)
{
    fs::path current = path;
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(current, error))) {
            return current;
        }
        const fs::path next = fs::read_symlink(current, error);
        if (error) {
            return std::nullopt;
        }
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return std::nullopt;
}

std::string ErrnoText(int code) { return std::generic_category().message(code); }

}  // namespace

AtomicFile::AtomicFile() = default;

AtomicFile::~AtomicFile() { Discard(); }

void AtomicFile::Discard()
{
    file_.reset();
    if (!temporary_.empty()) {
        std::error_code ignored;
        fs::remove(temporary_, ignored);
        temporary_.clear();
    }
}

bool AtomicFile::Begin(const std::string& path, std::string& error)
{
    Discard();
    const std::optional<fs::path> target = LinkTarget(path);
    if (!target) {
        error = path + ": the symbolic links lead nowhere (a loop, or a link that cannot be read)";
        return false;
    }
    std::error_code status;
    const fs::file_status old = fs::symlink_status(*target, status);
    if (fs::exists(old) && !fs::is_regular_file(old)) {
        error = path + ": not a regular file";
        return false;
    }
    if (fs::exists(old) && !MayReplaceFile(target->string())) {
        error = path + ": the file is read-only";
        return false;
    }
    target_ = target->string();
    const std::string temporary = TemporaryNameFor(target_);
    file_.reset(std::fopen(temporary.c_str(), "wb"));
    if (!file_) {
        error = path + ": cannot create a file in its folder: " + ErrnoText(errno);
        return false;
    }
    temporary_ = temporary;
    return true;
}

bool AtomicFile::Commit(std::string_view content, std::string& error)
{
    if (!file_) {
        error = target_ + ": nothing to commit";
        return false;
    }
    errno = 0;
    const bool written = std::fwrite(content.data(), 1, content.size(), file_.get()) == content.size() &&
                         std::fflush(file_.get()) == 0 && FlushFileToDisk(file_.get());
    const int writeError = errno;
    const bool closed = std::fclose(file_.release()) == 0;
    if (!written || !closed) {
        error = target_ + ": cannot write the file: " + ErrnoText(written ? errno : writeError);
        Discard();
        return false;
    }
    std::error_code failure;
    const fs::file_status old = fs::symlink_status(target_, failure);
    if (fs::exists(old)) {
        fs::permissions(temporary_, old.permissions(), failure);  // best effort: a failure keeps the default
    }
    fs::rename(temporary_, target_, failure);
    if (failure) {
        error = target_ + ": cannot put the file in place: " + failure.message();
        Discard();
        return false;
    }
    temporary_.clear();
    return true;
}

bool ReplaceFileContent(const std::string& path, std::string_view content)
{
    AtomicFile file;
    std::string error;
    return file.Begin(path, error) && file.Commit(content, error);
}

}  // namespace ktrb
