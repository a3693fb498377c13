#pragma once

#include <optional>

namespace ktrb {

// Asks the serial driver behind fd to hand received bytes over at once rather
// than after its usual latency timer (USB serial adapters wait up to 16 ms).
// Best effort: a device that does not support it, or refuses, is left as it
// is. Returns the port's flags from before the request when it changed them,
// for RestoreLatency at close; nothing when nothing was changed.
std::optional<int> RequestLowLatency(int fd);

// Gives the port back the low-latency setting that `previousFlags` (from
// RequestLowLatency) had: the port is the user's, and is left as found.
void RestoreLatency(int fd, int previousFlags);

}  // namespace ktrb
