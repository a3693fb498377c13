#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace ktrb {

// Replaces the file at path with content: writes a temporary file in the
// same directory, flushes it to the disk and renames it over path. On any
// failure path keeps its old content (or stays absent) and no temporary file
// is left. Returns whether the file was replaced.
bool ReplaceFileContent(const std::string& path, std::string_view content);

// Flushes an open file's data to the disk (fsync, or _commit on Windows).
bool FlushFileToDisk(std::FILE* file);

}  // namespace ktrb
