// The low-latency request is Linux's (TIOCSSERIAL); elsewhere the driver's
// own timing stays.
#include "serial/posix/LowLatency.h"

namespace ktrb {

void RequestLowLatency(int) {}

}  // namespace ktrb
