#include "serial/AtomicFile.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>

#include "serial/FileAccess.h"

namespace ktrb {

namespace {

namespace fs = std::filesystem;

constexpr int kTempSuffixDigits = 8;  // hexadecimal digits that make a temporary name unique
constexpr int kMaxLinks = 40;         // links followed before a chain counts as a loop, as the kernel does

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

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

bool WriteAll(const std::string& path, std::string_view content)
{
    FilePtr file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        return false;
    }
    const bool written = std::fwrite(content.data(), 1, content.size(), file.get()) == content.size() &&
                         std::fflush(file.get()) == 0 && FlushFileToDisk(file.get());
    return std::fclose(file.release()) == 0 && written;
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

}  // namespace

bool ReplaceFileContent(const std::string& path, std::string_view content)
{
    const std::optional<fs::path> target = LinkTarget(path);
    if (!target) {
        return false;
    }
    std::error_code error;
    const fs::file_status old = fs::symlink_status(*target, error);
    const bool exists = fs::exists(old);
    if (exists && (!fs::is_regular_file(old) || !MayReplaceFile(target->string()))) {
        return false;
    }
    const std::string temporary = TemporaryNameFor(target->string());
    if (!WriteAll(temporary, content)) {
        fs::remove(temporary, error);
        return false;
    }
    if (exists) {
        fs::permissions(temporary, old.permissions(), error);  // best effort: a failure keeps the default
    }
    fs::rename(temporary, *target, error);
    if (error) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

}  // namespace ktrb
