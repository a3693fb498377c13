// The low-latency request is Linux's (TIOCSSERIAL); elsewhere the driver's
// own timing stays.
#include "serial/posix/LowLatency.h"

namespace ktrb {

std::optional<int> RequestLowLatency(int) { return std::nullopt; }

void RestoreLatency(int, int) {}

}  // namespace ktrb
