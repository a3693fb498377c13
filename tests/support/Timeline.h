#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "serial/Clock.h"
#include "serial/Port.h"
#include "support/Bytes.h"

namespace ktrb::test {

// Every chunk that crosses the writer's port, with the time on the line's
// clock: on a virtual line the protocol's own times, to the nanosecond.
class Timeline : public ByteTrace {
public:
    struct Chunk {
        Clock::TimePoint at;
        bool sent;  // by the writer; otherwise received
        std::uint32_t rate;
        Bytes bytes;
    };

    explicit Timeline(const Clock& clock) : clock_(clock) {}

    void OnSent(const std::uint8_t* data, std::size_t count, std::uint32_t rate) override
    {
        chunks.push_back({clock_.Now(), true, rate, Bytes(data, data + count)});
    }
    void OnReceived(const std::uint8_t* data, std::size_t count, std::uint32_t rate) override
    {
        chunks.push_back({clock_.Now(), false, rate, Bytes(data, data + count)});
    }

    // When the writer sent the chunks that begin with this byte, in order.
    std::vector<Clock::TimePoint> SentAt(std::uint8_t first) const
    {
        std::vector<Clock::TimePoint> times;
        for (const Chunk& chunk : chunks) {
            if (chunk.sent && chunk.bytes.front() == first) times.push_back(chunk.at);
        }
        return times;
    }
    // When the writer first sent a chunk that begins with this byte.
    std::optional<Clock::TimePoint> FirstSent(std::uint8_t first) const
    {
        const std::vector<Clock::TimePoint> times = SentAt(first);
        if (times.empty()) return std::nullopt;
        return times.front();
    }
    // When the writer last read bytes, before the given time.
    std::optional<Clock::TimePoint> LastReceivedBefore(Clock::TimePoint time) const
    {
        std::optional<Clock::TimePoint> last;
        for (const Chunk& chunk : chunks) {
            if (!chunk.sent && chunk.at < time) last = chunk.at;
        }
        return last;
    }

    std::vector<Chunk> chunks;

private:
    const Clock& clock_;
};

}  // namespace ktrb::test
