// The current directory through the ANSI calls: its texts are 8-bit, as the
// file names the program shows.
#include "app/ProcessDirectory.h"

#include <windows.h>

#include <algorithm>

namespace ktrb {

std::string ProcessDirectory()
{
    std::string dir(MAX_PATH, '\0');
    for (;;) {
        const DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(dir.size()), dir.data());
        if (length == 0) return {};
        if (length < dir.size()) {
            dir.resize(length);
            return dir;
        }
        dir.resize(length);  // the size it needs, with its NUL
    }
}

bool SetProcessDirectory(const std::string& dir) { return SetCurrentDirectoryA(dir.c_str()) != 0; }

std::string NativeSeparators(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

}  // namespace ktrb
