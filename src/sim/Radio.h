#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/BootProgram.h"
#include "sim/SimOptions.h"

namespace ktrb::sim {

// A simulated QV-614 radio in boot mode, wherever it is served: the boot
// program with its faults, its memory and its account of the run. A
// LineRadio serves a line in real time in a loop of its own (a
// pseudo-terminal: ktrb583-sim, --simulate on POSIX); a CableRadio answers on
// the writer's own thread, in the time of a cable in memory.
class Radio {
public:
    virtual ~Radio() = default;

    // Stops answering. Safe from a signal handler where the line's Wake is
    // (the pseudo-terminal's is).
    virtual void RequestStop() = 0;
    // Waits up to the time for the radio to be done: its attempts served, or
    // stopped; true when it is.
    virtual bool WaitDone(std::chrono::milliseconds timeout) = 0;

    virtual std::vector<std::uint8_t> Flash() const = 0;  // 512 KiB, copy
    virtual SimReport Report() const = 0;
};

// The radio's end of a line, as a LineRadio serves it: a pseudo-terminal's
// master (posix/).
class RadioLine {
public:
    enum class Event {
        Input,  // bytes from the writer are waiting
        Quiet,  // the time ran out
        Lost,   // the line has gone
        Stop,   // a stop was requested (or the line cannot be watched)
    };

    virtual ~RadioLine() = default;

    // Waits up to the time for bytes from the writer.
    virtual Event WaitForInput(std::chrono::milliseconds timeout) = 0;
    // Reads what the writer sent: the bytes read, 0 for none, -1 when the line is lost.
    virtual long Read(std::uint8_t* buffer, std::size_t size) = 0;
    // The writer's line settings, as it last set them.
    virtual LineSettings Line() const = 0;
    // Writes towards the writer without waiting: the bytes written, -1 on failure.
    virtual long WriteSome(const std::uint8_t* bytes, std::size_t count) = 0;
    // Waits up to the time for room towards the writer; false when none came.
    virtual bool WaitForRoom(std::chrono::milliseconds timeout) = 0;
    // Bytes sent towards the writer that it has not read yet.
    virtual int PendingForWriter() const = 0;
    // Sleeps up to the time, less once Wake was called.
    virtual void WaitForStop(std::chrono::milliseconds timeout) = 0;
    // Ends the waits above, now and from now on.
    virtual void Wake() = 0;
    // Pulls the cable out; with `again` plugs a new one in. False when no
    // cable is plugged in afterwards (for `again`: error says why).
    virtual bool Unplug(bool again, std::string& error) = 0;
};

// The radio served on a line in real time, with its pauses, its line-rate
// emulation and its faults. Runs in the caller's thread (Run) or on a
// thread of its own (Serve).
class LineRadio : public Radio {
public:
    ~LineRadio() override;  // stops the thread
    LineRadio(const LineRadio&) = delete;
    LineRadio& operator=(const LineRadio&) = delete;

    // Serves in the calling thread until the attempts are served or RequestStop.
    void Run();
    // Sets a flag and wakes the line.
    void RequestStop() override;
    bool WaitDone(std::chrono::milliseconds timeout) override;

    std::vector<std::uint8_t> Flash() const override;
    SimReport Report() const override;

protected:
    LineRadio(SimOptions options, std::unique_ptr<RadioLine> line);

    // Serves on a thread of its own.
    void Serve();
    bool Serving() const { return thread_.joinable(); }
    // Ends the thread; the line stays as it is.
    void StopServing();
    // The noise fault: garbage bytes waiting for the writer.
    void PutNoise();
    // The line the derived class gave, beneath any adapter's latency timer.
    RadioLine& Line() const { return *ownLine_; }

private:
    using Clock = std::chrono::steady_clock;

    bool Perform(const BootAction& action, const LineSettings& settings, Clock::time_point heardAt);
    bool Pause(Clock::duration length);
    bool SendReply(const std::vector<std::uint8_t>& reply, int bitsPerSecond, int bitsPerByte, Clock::time_point start);
    void DrainReplies(std::chrono::milliseconds limit);
    bool Unplug();
    void NoteFault(const std::string& fault);
    void Finish();

    SimOptions options_;
    std::unique_ptr<BootProgram> program_;
    RadioLine* ownLine_;               // the line as given
    std::unique_ptr<RadioLine> line_;  // ... as the radio uses it, through the adapter
    std::atomic<bool> stopRequested_{false};
    bool plugged_ = true;  // a cable is plugged in (the serving thread's own)
    std::thread thread_;

    mutable std::mutex mutex_;  // guards program_ against the reporting threads
    std::condition_variable doneChanged_;
    bool done_ = false;
};

}  // namespace ktrb::sim
