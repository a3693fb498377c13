#pragma once

// Environment variables for a test's scope.

#include <cstdlib>
#include <string>

namespace ktrb::test {

// Setting and removing environment variables: POSIX and the Windows C library
// name these differently (an empty value removes a variable on Windows).
#ifdef _WIN32
inline void SetEnvVar(const char* name, const std::string& value) { ::_putenv_s(name, value.c_str()); }
inline void UnsetEnvVar(const char* name) { ::_putenv_s(name, ""); }
#else
inline void SetEnvVar(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }
inline void UnsetEnvVar(const char* name) { ::unsetenv(name); }
#endif

// Sets an environment variable for one scope and restores it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name)
    {
        if (const char* old = std::getenv(name)) {
            old_ = old;
            hadOld_ = true;
        }
        SetEnvVar(name, value);
    }
    ~ScopedEnv()
    {
        if (hadOld_) {
            SetEnvVar(name_, old_);
        } else {
            UnsetEnvVar(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::string old_;
    bool hadOld_ = false;
};

}  // namespace ktrb::test
