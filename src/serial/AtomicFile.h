#pragma once

#include <string>
#include <string_view>

namespace ktrb {

// Replaces the file at path with content: writes a temporary file in the
// same directory, flushes it to the disk and renames it over path. On any
// failure path keeps its old content (or stays absent) and no temporary file
// is left. Returns whether the file was replaced.
//
// A symbolic link stays: the file it names is replaced, in that file's own
// folder (a dangling link gets its file). Nothing is replaced that is not a
// regular file (a folder, a pipe, a device), nor a read-only file. The new
// file keeps the old one's permissions.
bool ReplaceFileContent(const std::string& path, std::string_view content);

}  // namespace ktrb
