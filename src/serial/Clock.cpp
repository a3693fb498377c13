#include "serial/Clock.h"

#include <thread>

namespace ktrb {

namespace {

class MachineClock : public Clock {
public:
    TimePoint Now() const override { return std::chrono::steady_clock::now(); }
    void SleepUntil(TimePoint when) override { std::this_thread::sleep_until(when); }
};

}  // namespace

Clock& SteadyClock()
{
    static MachineClock clock;
    return clock;
}

}  // namespace ktrb
