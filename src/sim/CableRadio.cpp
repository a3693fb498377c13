#include "sim/CableRadio.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace ktrb::sim {

namespace {

// The radio's end of a MemoryCable.
class CableLine : public RadioLine {
public:
    explicit CableLine(MemoryCable cable) : cable_(std::move(cable)) {}

    Event WaitForInput(std::chrono::milliseconds timeout) override
    {
        if (stop_.load()) return Event::Stop;
        if (cable_.WaitForWriter(timeout, stop_)) return Event::Input;
        return stop_.load() ? Event::Stop : Event::Quiet;
    }

    long Read(std::uint8_t* buffer, std::size_t size) override
    {
        const std::vector<std::uint8_t> bytes = cable_.Read(size);
        std::copy(bytes.begin(), bytes.end(), buffer);
        return static_cast<long>(bytes.size());
    }

    // As a UART hears the codes: one and a half stop bits count as two.
    LineSettings Line() const override
    {
        const MemoryCable::Line line = cable_.WriterLine();
        LineSettings settings;
        settings.bitsPerSecond = static_cast<int>(line.baudRate);
        settings.stopBits = (line.stopBits & 0xFF) == 0 ? 1 : 2;
        settings.eightNoParity = line.byteSize == 8 && (line.parity & 0xFF) == 0;
        return settings;
    }

    long WriteSome(const std::uint8_t* bytes, std::size_t count) override
    {
        cable_.Write(bytes, count);
        return static_cast<long>(count);
    }

    bool WaitForRoom(std::chrono::milliseconds) override { return true; }  // a cable in memory is never full

    int PendingForWriter() const override { return static_cast<int>(cable_.PendingForWriter()); }

    void WaitForStop(std::chrono::milliseconds timeout) override
    {
        std::unique_lock lock(mutex_);
        woken_.wait_for(lock, timeout, [this] { return stop_.load(); });
    }

    void Wake() override
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        woken_.notify_all();
        cable_.Wake();
    }

    bool Unplug(bool again, std::string&) override
    {
        cable_.Pull(again);
        return again;
    }

private:
    MemoryCable cable_;
    std::mutex mutex_;  // for woken_
    std::condition_variable woken_;
    std::atomic<bool> stop_{false};
};

}  // namespace

CableRadio::CableRadio(SimOptions options, MemoryCable cable)
    : Radio(std::move(options), std::make_unique<CableLine>(cable))
{
    // A new radio comes with a cable of its own: nothing of an earlier one's is on it.
    cable.Pull(true);
}

CableRadio::~CableRadio() { StopServing(); }

void CableRadio::Start()
{
    PutNoise();
    Serve();
}

}  // namespace ktrb::sim
