// The running executable's own version resource, through the Win32 version calls.
#include "app/U_About.h"

#include <windows.h>

#include <vector>

namespace ktrb {

namespace {

std::string ModuleFileName()
{
    std::vector<char> name(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameA(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length < name.size()) return std::string(name.data(), length);
        name.resize(name.size() * 2);  // cut off: try a longer buffer
    }
}

class Win32VersionSource : public VersionSource {
public:
    bool HasVersionBlock() const override
    {
        DWORD handle = 0;
        return GetFileVersionInfoSizeA(ModuleFileName().c_str(), &handle) != 0;
    }

    // Reads the block afresh for each query; the buffer lives only for the call.
    std::optional<std::string> QueryValue(const std::string& path) const override
    {
        const std::string fileName = ModuleFileName();
        DWORD handle = 0;
        const DWORD size = GetFileVersionInfoSizeA(fileName.c_str(), &handle);
        if (size == 0) return std::nullopt;
        std::vector<char> block(size);
        GetFileVersionInfoA(fileName.c_str(), 0, size, block.data());
        void* value = nullptr;
        UINT length = 0;
        VerQueryValueA(block.data(), path.c_str(), &value, &length);
        if (length == 0 || value == nullptr) return std::nullopt;
        const char* bytes = static_cast<const char*>(value);
        if (path.starts_with("\\StringFileInfo\\")) {
            // A text: copy up to its NUL, never past the reported length; NUL after it.
            std::string text(length, '\0');
            for (UINT i = 0; i < length && bytes[i] != '\0'; ++i) text[i] = bytes[i];
            return text;
        }
        return std::string(bytes, length);
    }
};

}  // namespace

const VersionSource& ProcessVersionSource()
{
    static const Win32VersionSource source;
    return source;
}

}  // namespace ktrb
