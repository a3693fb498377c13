#pragma once

#include <string>

namespace ktrb {

// The process's current directory, which the main window lists and in which
// bare file names (the firmware, the settings file) are opened.

// As the platform reports it, with its own separators; empty when it cannot
// be read.
std::string ProcessDirectory();
// Makes dir the current directory; false when it cannot be.
bool SetProcessDirectory(const std::string& dir);
// The path with the platform's separators ("\" on Windows).
std::string NativeSeparators(std::string path);

}  // namespace ktrb
