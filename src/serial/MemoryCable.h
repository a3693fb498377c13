#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "serial/Port.h"

namespace ktrb {

// A serial cable in memory, for a writer and a radio in one process on any
// system. The writer's end is a Port (Ports() makes one for each opening, as
// a boot link asks), with the documented driver's results and texts; the
// radio's end is this object's other functions. Bytes cross at once, in
// order, and none is lost while the cable is plugged in. The radio sees the
// line settings the writer opened with, and can pull the cable: the writer's
// open port then fails as a pulled USB adapter does, while a later opening
// finds the cable plugged in again unless it stays out. The two ends may run
// on threads of their own. Copies of the object are the same cable.
class MemoryCable {
public:
    // The writer's line settings, as the driver's setters take them.
    struct Line {
        std::uint32_t baudRate = 0;
        std::uint8_t byteSize = 0;
        std::int32_t parity = 0;
        std::int32_t stopBits = 0;
    };

    MemoryCable();

    // The writer's end.
    PortFactory Ports() const;
    std::unique_ptr<Port> MakePort() const;

    // The radio's end.
    void Write(const std::vector<std::uint8_t>& bytes) const;  // towards the writer
    void Write(const std::uint8_t* data, std::size_t count) const;
    // What the writer sent and the radio has not read, at most `most` bytes.
    std::vector<std::uint8_t> Read(std::size_t most = SIZE_MAX) const;
    // Waits up to the time for bytes from the writer, or until stop is set
    // and Wake called; true when bytes wait.
    bool WaitForWriter(std::chrono::milliseconds timeout, const std::atomic<bool>& stop) const;
    void Wake() const;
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
    // Called on the writer's thread after each Send, with no lock held: a
    // scripted radio can answer there and then.
    void OnSent(std::function<void()> listener) const;

    struct Shared;  // the cable itself, shared with the writer's ports

private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace ktrb
