// The single-instance marker on Windows: the named mutex of this logon
// session. Creating it at once and reading its already-exists result leaves
// no gap between the test and the creation.
#include "app/SingleInstance.h"

#include <windows.h>

namespace ktrb {

SingleInstance::SingleInstance(const std::string& name)
{
    HANDLE mutex = ::CreateMutexA(nullptr, FALSE, name.c_str());
    const DWORD error = ::GetLastError();
    if (mutex == nullptr) return;  // no marker can be made: run without the guard
    if (error == ERROR_ALREADY_EXISTS) {
        anotherRuns_ = true;
        ::CloseHandle(mutex);
        return;
    }
    held_ = true;
    handle_ = reinterpret_cast<std::intptr_t>(mutex);
}

SingleInstance::~SingleInstance()
{
    if (held_) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace ktrb
