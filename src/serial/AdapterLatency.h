#pragma once

#include <optional>
#include <string>

namespace ktrb {

// The latency timer of the USB serial adapter behind a port (FTDI's): how
// long the adapter holds received bytes before it hands them to the
// computer. Every block of a write waits for the radio's one-byte
// acknowledge, so each millisecond of it costs up to 4 s on a full image.
// One implementation per OS: linux/ reads and writes sysfs' latency_timer
// (under KTRB583_SYSFS_ROOT), win32/ the FTDI driver's LatencyTimer value in
// the registry (beside the port discovery that reads the same keys);
// elsewhere no port has one.

inline constexpr int kMinAdapterLatencyMs = 1;    // the shortest latency timer an adapter takes
inline constexpr int kMaxAdapterLatencyMs = 255;  // and the longest
inline constexpr int kLowAdapterLatencyMs = 1;    // what a write wants

// The longest latency a write keeps without a word. Linux: 1 ms, what the
// driver's low-latency request gives (more means the request did not take);
// Windows: 2 ms.
extern const int kToleratedAdapterLatencyMs;

// The port's latency timer in milliseconds; nothing when the port has none
// (not an FTDI adapter) or it cannot be read. port: "COMn", or on Linux a
// device path.
std::optional<int> ReadAdapterLatency(const std::string& port);

// Sets the port's latency timer. Windows: the driver takes the new value
// when the cable is plugged in again.
struct LatencyChange {
    enum class Outcome {
        Done,
        NoTimer,     // the port has no latency timer
        NotAllowed,  // only an administrator (root) may change it
        Failed,      // detail says why
    };
    Outcome outcome = Outcome::Failed;
    std::string detail;  // the system's words, where it gave any
};
LatencyChange SetAdapterLatency(const std::string& port, int milliseconds);

}  // namespace ktrb
