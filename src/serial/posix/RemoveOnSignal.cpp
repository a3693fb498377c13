/*
 * Keeps a fixed table of paths that a signal handler can remove without allocating. Each slot
 * moves from free to busy to ready by compare-and-swap, so remembering and forgetting claim a slot
 * alone, while the handler's lock-free pass touches only ready slots.
 */
#include "serial/posix/RemoveOnSignal.h"

#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>

namespace ktrb {

namespace {

constexpr int kSlots = 64;  // paths at once: a lock file per port, a few temporary ones

// A slot's life: free, being filled or emptied (the handler skips it), or
// holding a path the handler may remove.
enum SlotState : int { kFree = 0, kBusy = 1, kReady = 2 };

struct Slot {
    std::atomic<int> state{kFree};
    bool folder = false;
    char path[PATH_MAX] = {};
};
// The handler reads state without taking locks, so a lock-based atomic could deadlock inside it.
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads the slots");

Slot gSlots[kSlots];

}  // namespace

bool RememberForRemoval(const std::string& path, bool folder)
{
    if (path.empty() || path.size() >= PATH_MAX) {
        return false;
    }
    for (Slot& slot : gSlots) {
        int expected = kFree;
        if (slot.state.compare_exchange_strong(expected, kBusy, std::memory_order_acquire)) {
            // Copies the terminator as well; the size check above leaves room for it.
            std::memcpy(slot.path, path.c_str(), path.size() + 1);
            slot.folder = folder;
            slot.state.store(kReady, std::memory_order_release);
            return true;
        }
    }
    return false;
}

void ForgetForRemoval(const std::string& path)
{
    for (Slot& slot : gSlots) {
        int expected = kReady;
        // Only ready slots are claimed; a busy one belongs to another caller mid-update.
        if (!slot.state.compare_exchange_strong(expected, kBusy, std::memory_order_acquire)) {
            continue;
        }
        const bool match = path == slot.path;
        if (match) {
            slot.path[0] = '\0';
        }
        slot.state.store(match ? kFree : kReady, std::memory_order_release);
        if (match) {
            return;
        }
    }
}

void RemoveRememberedNow()
{
    // Files go first, so folders are empty when rmdir reaches them.
    for (const bool folders : {false, true}) {
        for (Slot& slot : gSlots) {
            if (slot.state.load(std::memory_order_acquire) == kReady && slot.folder == folders) {
                if (folders) {
                    ::rmdir(slot.path);
                } else {
                    ::unlink(slot.path);
                }
            }
        }
    }
}

}  // namespace ktrb
