/*
 * Writes the line trace and fans traces out. LineTrace opens a text file and, for every non-empty
 * chunk sent or received, writes one line with the seconds since Open, the direction, the bit rate
 * and the bytes in hex. TraceTee passes each chunk to every non-null trace it was given.
 */
#include "writer/LineTrace.h"

#include <cerrno>
#include <system_error>

namespace ktrb {

bool LineTrace::Open(const std::string& path, std::string& error)
{
    // Mode "w" truncates any earlier file, and reset closes a file opened before.
    file_.reset(std::fopen(path.c_str(), "w"));
    if (!file_) {
        error = path + ": cannot create the trace file: " + std::generic_category().message(errno);
        return false;
    }
    // Times start from this moment, and start_ is set only when the file opened.
    start_ = clock_.Now();
    return true;
}

void LineTrace::OnSent(const std::uint8_t* data, std::size_t count, std::uint32_t baudRate)
{
    Line("TX", data, count, baudRate);
}

void LineTrace::OnReceived(const std::uint8_t* data, std::size_t count, std::uint32_t baudRate)
{
    Line("RX", data, count, baudRate);
}

void LineTrace::Line(const char* direction, const std::uint8_t* data, std::size_t count, std::uint32_t baudRate)
{
    // Nothing is written before a successful Open, and empty chunks leave no line.
    if (!file_ || count == 0) return;
    const double seconds = std::chrono::duration<double>(clock_.Now() - start_).count();
    // For 3 bytes sent at 9600 bit/s half a second after Open, the line reads "   0.500000 TX
    // 9600 bit/s    3: 01 02 03".
    std::fprintf(file_.get(), "%11.6f %s %5u bit/s %4zu:", seconds, direction, static_cast<unsigned>(baudRate), count);
    for (std::size_t i = 0; i < count; ++i) std::fprintf(file_.get(), " %02X", static_cast<unsigned>(data[i]));
    std::fputc('\n', file_.get());
}

TraceTee::TraceTee(std::initializer_list<ByteTrace*> traces)
{
    for (ByteTrace* trace : traces) {
        // The nulls are dropped here, so the OnSent and OnReceived loops need no check.
        if (trace != nullptr) traces_.push_back(trace);
    }
}

void TraceTee::OnSent(const std::uint8_t* data, std::size_t count, std::uint32_t baudRate)
{
    for (ByteTrace* trace : traces_) trace->OnSent(data, count, baudRate);
}

void TraceTee::OnReceived(const std::uint8_t* data, std::size_t count, std::uint32_t baudRate)
{
    for (ByteTrace* trace : traces_) trace->OnReceived(data, count, baudRate);
}

}  // namespace ktrb
