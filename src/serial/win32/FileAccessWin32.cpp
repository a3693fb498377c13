/*
 * Win32 file helpers: read a disk file of at most maxBytes, tell whether a path exists and is not
 * read-only, and commit the file behind a stdio stream to disk.
 */
#include "serial/FileAccess.h"

#include <io.h>
#include <windows.h>

namespace ktrb {

std::optional<std::string> ReadSmallRegularFile(const std::string& path, std::size_t maxBytes)
{
    // A folder does not open this way; a device or pipe opens but is no disk file.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::optional<std::string> content;
    // Only disk files are read; a device or pipe yields nullopt, as does a failed open or read.
    if (GetFileType(file) == FILE_TYPE_DISK) {
        std::string bytes(maxBytes, '\0');
        std::size_t got = 0;
        bool failed = false;
        // Reads until maxBytes or end of file (n == 0), so a longer file is cut: maxBytes 4 on a
        // 10-byte file returns its first 4 bytes.
        while (got < maxBytes) {
            DWORD n = 0;
            if (!ReadFile(file, bytes.data() + got, static_cast<DWORD>(maxBytes - got), &n, nullptr)) {
                failed = true;
                break;
            }
            if (n == 0) break;
            got += n;
        }
        if (!failed) {
            bytes.resize(got);
            content = std::move(bytes);
        }
    }
    CloseHandle(file);
    return content;
}

bool MayReplaceFile(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

bool FlushFileToDisk(std::FILE* file) { return ::_commit(::_fileno(file)) == 0; }

}  // namespace ktrb
