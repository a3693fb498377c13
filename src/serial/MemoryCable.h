#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "serial/Clock.h"
#include "serial/Port.h"

namespace ktrb {

// A serial cable in memory, for a writer and a radio in one process on any
// system. The writer's end is a Port (Ports() makes one for each opening, as
// a boot link asks), with the documented driver's results and texts; the
// radio's end is this object's other functions. Bytes cross at once, in
// order, and none is lost while the cable is plugged in. The radio sees the
// line settings the writer opened with, and can pull the cable: the writer's
// open port then fails as a pulled USB adapter does, while a later opening
// finds the cable plugged in again unless it stays out.
//
// Both ends run on the writer's thread, in the time of the cable's clock. A
// radio at the far end (FarEnd) hears the writer's bytes as they are sent and
// answers when its time comes: before the writer looks at the line, the
// cable lets the far end catch up with the clock, and a wait for input
// sleeps on the clock until the far end has something to do or the wait is
// over. On a virtual clock a wait with nothing coming ends at once, at its
// end. Copies of the object are the same cable.
class MemoryCable {
public:
    // The writer's line settings, as the driver's setters take them.
    struct Line {
        std::uint32_t baudRate = 0;
        std::uint8_t byteSize = 0;
        std::int32_t parity = 0;
        std::int32_t stopBits = 0;
    };

    // The radio at the far end, run by the writer's calls on its port.
    class FarEnd {
    public:
        virtual ~FarEnd() = default;
        // The writer has sent bytes; they wait in Read().
        virtual void Sent() = 0;
        // Does what is due by now: puts replies on the cable, pulls it.
        virtual void CatchUp(Clock::TimePoint now) = 0;
        // When it next has something to do; after CatchUp(now), later than
        // now or nothing.
        virtual std::optional<Clock::TimePoint> NextDue() const = 0;
    };

    explicit MemoryCable(Clock& clock = SteadyClock());

    // The writer's end.
    PortFactory Ports() const;
    std::unique_ptr<Port> MakePort() const;

    // The radio's end.
    Clock& Time() const;
    // The radio that answers on the writer's thread, in place of any other.
    void Attach(FarEnd& end) const;
    // Leaves the cable without a far end, if this one is it.
    void Detach(const FarEnd& end) const;
    void Write(const std::vector<std::uint8_t>& bytes) const;  // towards the writer
    void Write(const std::uint8_t* data, std::size_t count) const;
    // What the writer sent and the radio has not read, at most `most` bytes.
    std::vector<std::uint8_t> Read(std::size_t most = SIZE_MAX) const;
    // Bytes towards the writer that it has not read yet.
    std::size_t PendingForWriter() const;
    // The settings of the writer's last opening (all 0 before the first).
    Line WriterLine() const;
    bool WriterIsOpen() const;
    // Pulls the cable: the writer's open port fails from now on, and what was
    // under way in either direction is gone. Until PlugIn, openings fail;
    // with plugInAgain another cable is in at once.
    void Pull(bool plugInAgain = false) const;
    void PlugIn() const;

    struct Shared;  // the cable itself, shared with the writer's ports

private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace ktrb
