/*
 * Provides the current-directory calls on POSIX, where paths already use "/" and NativeSeparators
 * returns them unchanged.
 */
#include "app/ProcessDirectory.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace ktrb {

std::string ProcessDirectory()
{
    std::vector<char> buffer(256);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return {};
        // Each ERANGE doubles the buffer, 256, 512, 1024 bytes and so on; any other error gives an
        // empty text.
        buffer.resize(buffer.size() * 2);  // a deep folder: try a longer buffer
    }
    return buffer.data();
}

bool SetProcessDirectory(const std::string& dir) { return ::chdir(dir.c_str()) == 0; }

std::string NativeSeparators(std::string path) { return path; }

}  // namespace ktrb
