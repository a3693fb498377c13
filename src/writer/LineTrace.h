#pragma once

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "serial/Clock.h"
#include "serial/Port.h"

namespace ktrb {

// A write's trace file (--trace FILE): one line per chunk that crosses the
// line, with the time since the trace began, the direction, the bit rate and
// the bytes in hex:
//   "   0.012345 TX  9600 bit/s    1: 00"
class LineTrace : public ByteTrace {
public:
    // The times are the clock's: the writer's.
    explicit LineTrace(const Clock& clock = SteadyClock()) : clock_(clock) {}

    // False (with the reason in error) when the file cannot be created.
    bool Open(const std::string& path, std::string& error);

    void OnSent(const std::uint8_t* data, std::size_t count, std::uint32_t baudRate) override;
    void OnReceived(const std::uint8_t* data, std::size_t count, std::uint32_t baudRate) override;

private:
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    void Line(const char* direction, const std::uint8_t* data, std::size_t count, std::uint32_t baudRate);

    const Clock& clock_;
    std::unique_ptr<std::FILE, FileCloser> file_;
    Clock::TimePoint start_;
};

// Hands every chunk to each of several traces.
class TraceTee : public ByteTrace {
public:
    // Null entries are left out.
    explicit TraceTee(std::initializer_list<ByteTrace*> traces);
    void OnSent(const std::uint8_t* data, std::size_t count, std::uint32_t baudRate) override;
    void OnReceived(const std::uint8_t* data, std::size_t count, std::uint32_t baudRate) override;
    bool Empty() const { return traces_.empty(); }

private:
    std::vector<ByteTrace*> traces_;
};

}  // namespace ktrb
