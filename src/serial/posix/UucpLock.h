#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace ktrb {

// UUCP lock files, as terminal programs (minicom, cu, ...) take them: "LCK.."
// and the device node's name in /run/lock or /var/lock, holding the owner's
// pid as ten ASCII digits and a newline (HDB style; a four-byte binary pid is
// understood too). $KTRB583_LOCK_DIRS (folders separated by colons; set but
// empty: none at all) moves them elsewhere, for tests.

// The lock folders, each once (/var/lock is usually a link to /run/lock).
std::vector<std::string> LockFolders();

// "LCK..ttyUSB0" for /dev/ttyUSB0 or any link to it.
std::string LockFileName(const std::string& devicePath);

// A live process that holds a lock file.
struct LockOwner {
    pid_t pid = 0;
    std::string path;  // the lock file
};

// A live process other than ours that a lock file of this name names. A lock
// file whose pid is dead, or that names no pid, is stale and ignored.
std::optional<LockOwner> FindLockOwner(const std::string& lockName);

// Removes a lock file that names a process which does not use the port (its
// pid was taken over by another program), if it still names that pid.
// False with errno set when it stays.
bool RemoveStaleLockFile(const LockOwner& owner);

// Creates our lock file in the first lock folder that takes it (mode 0644),
// replacing a stale one. Returns its path, or "" when none was made: no
// folder may be written (no failure: nothing is held), or a live owner got
// there first (then in owner).
std::string CreateLockFile(const std::string& lockName, std::optional<LockOwner>& owner);

// Removes the lock file at path if it still names our process.
void RemoveLockFile(const std::string& path);

}  // namespace ktrb
