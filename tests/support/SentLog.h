#pragma once

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "serial/Port.h"
#include "sim/Radio.h"

namespace ktrb::test {

// The writer's side of the line: what it has sent, to hold against the
// radio's own log (nothing may go out after a Cancel).
class SentLog : public ByteTrace {
public:
    static constexpr std::size_t kBlockLength = 134;  // a programming block

    void OnSent(const std::uint8_t* data, std::size_t count, std::uint32_t) override
    {
        bytes += static_cast<long>(count);
        last.assign(data, data + count);
        if (count == kBlockLength) ++blocks;
    }
    void OnReceived(const std::uint8_t*, std::size_t, std::uint32_t) override {}

    long bytes = 0;                  // every byte sent
    std::vector<std::uint8_t> last;  // the last chunk sent
    int blocks = 0;                  // programming blocks sent
};

// The radio's count of the bytes it heard, once it has heard `sent` (what
// the writer sent) or a few seconds have passed: the line has its own pace.
inline long RadioHeard(const sim::Radio& radio, long sent)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (radio.Report().bytesReceived < sent && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return radio.Report().bytesReceived;
}

}  // namespace ktrb::test
