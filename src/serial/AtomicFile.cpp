#include "serial/AtomicFile.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>

namespace ktrb {

namespace {

constexpr int kTempSuffixDigits = 8;  // hexadecimal digits that make a temporary name unique

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// path + ".tmp-" + random hexadecimal digits: beside path, so the rename
// stays within one file system.
std::string temporaryNameFor(const std::string& path) {
    static constexpr char kHexDigits[] = "0123456789abcdef";
    std::random_device random;
    std::string name = path + ".tmp-";
    for (int i = 0; i < kTempSuffixDigits; ++i) {
        name += kHexDigits[random() % 16];
    }
    return name;
}

bool writeAll(const std::string& path, std::string_view content) {
    FilePtr file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        return false;
    }
    const bool written = std::fwrite(content.data(), 1, content.size(), file.get()) == content.size()
                         && std::fflush(file.get()) == 0 && FlushFileToDisk(file.get());
    return std::fclose(file.release()) == 0 && written;
}

}  // namespace

bool ReplaceFileContent(const std::string& path, std::string_view content) {
    const std::string temporary = temporaryNameFor(path);
    std::error_code error;
    if (!writeAll(temporary, content)) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

}  // namespace ktrb
