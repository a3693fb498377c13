#pragma once

#include <string>

namespace ktrb {

// Files and folders that a program which a signal ends at once must not
// leave behind: our UUCP lock files (a port would stay locked), temporary
// files and folders. They are kept in a table of fixed size that a signal
// handler may read; RemoveNow uses async-signal-safe calls only.

// Remembers a path (a file, or an empty folder to remove after the files);
// false when the table is full or the path too long (it is then not removed).
bool RememberForRemoval(const std::string& path, bool folder = false);
// Forgets a path, once it is gone or no longer ours.
void ForgetForRemoval(const std::string& path);
// Removes every remembered path: the files (unlink), then the folders
// (rmdir). Async-signal-safe.
void RemoveRememberedNow();

}  // namespace ktrb
