#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

namespace ktrb {

// The few file operations of the settings file that differ between systems
// (posix/, win32/).

// Up to maxBytes from the start of the file at path, read without waiting;
// nothing when it is no regular file (a pipe, a device, a folder), does not
// open or cannot be read.
std::optional<std::string> ReadSmallRegularFile(const std::string& path, std::size_t maxBytes);

// Whether the existing file at path may be replaced: not when it is
// read-only (no write permission at all, which stops root too) or this user
// may not write it.
bool MayReplaceFile(const std::string& path);

// Flushes an open file's data to the disk (fsync, or _commit on Windows).
bool FlushFileToDisk(std::FILE* file);

}  // namespace ktrb
