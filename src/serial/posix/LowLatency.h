#pragma once

namespace ktrb {

// Asks the serial driver behind fd to hand received bytes over at once rather
// than after its usual latency timer (USB serial adapters wait up to 16 ms).
// Best effort: a device that does not support it is left as it is.
void RequestLowLatency(int fd);

}  // namespace ktrb
