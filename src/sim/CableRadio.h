#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "serial/MemoryCable.h"
#include "sim/AdapterLatencyLine.h"
#include "sim/BootProgram.h"
#include "sim/Radio.h"

namespace ktrb::sim {

// The simulated radio at the far end of a cable in memory, without a thread
// of its own: it hears what the writer sends as the writer sends it, and each
// reply reaches the cable when the cable's clock says it has crossed the
// line, run by the writer's own waits. On a virtual clock a whole write runs
// in virtual time, exactly (tests); on the steady clock it runs in real time
// on one thread (a program without threads, or --simulate on Windows).
// A new radio plugs a fresh cable in; pulling it (unplug-after-block) fails
// the writer's open port once the writer has read the last acknowledge, and
// the next opening finds it plugged in again while attempts are left.
class CableRadio : public Radio, private MemoryCable::FarEnd {
public:
    CableRadio(SimOptions options, MemoryCable cable);
    ~CableRadio() override;  // leaves the cable
    CableRadio(const CableRadio&) = delete;
    CableRadio& operator=(const CableRadio&) = delete;

    // Puts the noise on the line and answers from now on.
    void Start();

    void RequestStop() override;
    // Nothing runs on its own: done at once when the attempts are served or
    // the radio was stopped.
    bool WaitDone(std::chrono::milliseconds timeout) override;
    std::vector<std::uint8_t> Flash() const override;
    SimReport Report() const override;

private:
    using TimePoint = Clock::TimePoint;

    // What the radio puts on the line at a time: a reply byte, or the pull.
    struct Due {
        TimePoint at;
        std::optional<std::uint8_t> byte;  // nothing: pull the cable
    };

    void Sent() override;
    void CatchUp(TimePoint now) override;
    std::optional<TimePoint> NextDue() const override;

    LineSettings HeardLine() const;
    void Perform(const BootAction& action, const LineSettings& line, TimePoint heardAt);
    void Unplug(TimePoint pullAt, TimePoint now);
    // Puts bytes on the cable towards the writer.
    void Hand(const std::vector<std::uint8_t>& bytes);
    // Bytes on their way to the writer that it has not read: on the cable,
    // and held in the adapter.
    std::size_t ForWriter() const;

    SimOptions options_;
    MemoryCable cable_;
    BootProgram program_;
    bool serving_ = false;
    std::optional<TimePoint> lineFreeAt_;   // when the last byte heard has crossed the writer's line
    std::optional<TimePoint> replyFreeAt_;  // when the last reply byte has crossed towards the writer
    std::deque<Due> schedule_;              // in time order
    std::optional<LatencyTimer> adapter_;   // a USB adapter's latency timer between the radio and the writer
};

}  // namespace ktrb::sim
