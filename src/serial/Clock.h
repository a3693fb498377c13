#pragma once

#include <chrono>

namespace ktrb {

// The time a writer and its line run on. The programs run on the machine's
// steady clock; tests on a cable in memory run on a virtual one, whose time
// moves only when somebody waits, so that every time-out and pause can be
// asserted exactly and no test depends on the machine's speed. A host whose
// platform sleeps in its own way (the web page) brings a clock of its own.
class Clock {
public:
    using Duration = std::chrono::steady_clock::duration;
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;

    virtual TimePoint Now() const = 0;
    // Returns once the time has come (at once when it has passed).
    virtual void SleepUntil(TimePoint when) = 0;

    void SleepFor(Duration length) { SleepUntil(Now() + length); }
};

// The machine's steady clock, one for the process.
Clock& SteadyClock();

// Time that stands still until a wait moves it on: a sleep ends at once, at
// its end. Starts at the clock's epoch, so that Now() is the time since the
// start. For one thread: the writer's, with whatever runs on it.
class VirtualClock : public Clock {
public:
    TimePoint Now() const override { return now_; }
    void SleepUntil(TimePoint when) override
    {
        if (when > now_) now_ = when;
    }

    // The time since the start.
    Duration Elapsed() const { return now_.time_since_epoch(); }

private:
    TimePoint now_{};
};

}  // namespace ktrb
