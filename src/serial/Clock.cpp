#include "serial/Clock.h"

#include <thread>

namespace ktrb {

namespace {

class MachineClock : public Clock {
public:
    TimePoint Now() const override { return std::chrono::steady_clock::now(); }
    // A system's sleep may end a little early (MinGW's rounds down to whole
    // milliseconds): sleep again until the time has come.
    void SleepUntil(TimePoint when) override
    {
        for (TimePoint now = Now(); now < when; now = Now()) std::this_thread::sleep_for(when - now);
    }
};

}  // namespace

Clock& SteadyClock()
{
    static MachineClock clock;
    return clock;
}

}  // namespace ktrb
