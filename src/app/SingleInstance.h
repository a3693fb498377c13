#pragma once

#include <cstdint>
#include <string>

namespace ktrb {

// The marker of a running instance, per user and login session. Made first
// thing at start-up; a second copy finds it taken and ends. The system
// removes it when the process ends, however it ends.
//
// Windows: the named mutex, created at once (its already-exists result is
// the answer, so two copies started together cannot both pass). POSIX: an
// exclusive flock on <name>.lock in $XDG_RUNTIME_DIR, or on
// <name>-<uid>.lock in the temporary directory when there is none.
class SingleInstance {
public:
    static constexpr const char* kMarkerName = "KTRB-583";

    explicit SingleInstance(const std::string& name = kMarkerName);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Another instance holds the marker: this one must end.
    bool AnotherInstanceRuns() const { return anotherRuns_; }
    // This process holds the marker (false when it could not be made: the
    // program then runs without a guard).
    bool Held() const { return held_; }

private:
    bool anotherRuns_ = false;
    bool held_ = false;
    std::intptr_t handle_ = -1;  // the lock file's descriptor, or the mutex handle
};

}  // namespace ktrb
