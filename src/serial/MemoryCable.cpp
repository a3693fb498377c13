#include "serial/MemoryCable.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <string>

namespace ktrb {

namespace {

// The reasons in SystemError, where a driver has the system's words.
constexpr const char* kNoCable = "no cable is plugged in";
constexpr const char* kInUse = "the port is in use by another program";
constexpr const char* kPulled = "the cable was pulled";

constexpr std::uint32_t kChunk = 2048;  // the largest single read or write, as the driver's queues

}  // namespace

struct MemoryCable::Shared {
    explicit Shared(Clock& c) : clock(c) {}

    Clock& clock;
    mutable std::mutex mutex;  // both ends run on one thread; this keeps a look from another one whole
    std::deque<std::uint8_t> toWriter;
    std::deque<std::uint8_t> toRadio;
    Line line;
    bool writerOpen = false;
    bool plugged = true;
    int generation = 0;  // counts the cables plugged in: a port opened on an earlier one is dead
    MemoryCable::FarEnd* farEnd = nullptr;
};

namespace {

// The writer's end of the cable: one opening of a link.
class MemoryPort : public Port {
public:
    explicit MemoryPort(std::shared_ptr<MemoryCable::Shared> cable) : cable_(std::move(cable)) {}
    ~MemoryPort() override { MemoryPort::Close(); }

    int Open(const std::string&) override
    {
        Close();
        ClearErrors();
        CatchUp();  // what the radio sent before is in the queue the open empties
        std::lock_guard lock(cable_->mutex);
        if (!cable_->plugged) return Fail(kPortOpenError, kNoCable);
        if (cable_->writerOpen) return Fail(kPortOpenError, kInUse);
        cable_->line = {BaudRate, ByteSize, Parity, StopBits};
        cable_->writerOpen = true;
        cable_->toWriter.clear();  // as the driver's open empties its queues
        generation_ = cable_->generation;
        open_ = true;
        return 0;
    }

    void Close() override
    {
        if (!open_) return;
        open_ = false;
        std::lock_guard lock(cable_->mutex);
        if (Alive()) {
            cable_->writerOpen = false;
            cable_->toWriter.clear();
        }
    }

    void PurgeInput() override
    {
        if (!open_) return;
        CatchUp();
        std::lock_guard lock(cable_->mutex);
        if (Alive()) cable_->toWriter.clear();
    }

    int Send(const std::uint8_t* data, std::uint32_t count) override
    {
        ClearErrors();
        if (!open_) return Fail(kInvalidHandleError, "");
        CatchUp();  // a cable pulled by now takes nothing
        for (std::uint32_t sent = 0; sent < count;) {
            const std::uint32_t chunk = std::min(count - sent, kChunk);
            {
                std::lock_guard lock(cable_->mutex);
                if (!Alive()) return Fail(WriteFileError(0).c_str(), kPulled);
                cable_->toRadio.insert(cable_->toRadio.end(), data + sent, data + sent + chunk);
            }
            if (Trace != nullptr) Trace->OnSent(data + sent, chunk, BaudRate);
            sent += chunk;
        }
        if (MemoryCable::FarEnd* far = FarEnd()) far->Sent();
        return 0;
    }

    int Receive(std::uint32_t count, std::uint8_t* buffer, std::uint32_t& readCount) override
    {
        ClearErrors();
        readCount = 0;
        const std::int32_t waiting = InQueueCount();
        if (waiting < 0) return 1;
        if (waiting == 0 || count == 0) return 0;
        {
            std::lock_guard lock(cable_->mutex);
            auto& queue = cable_->toWriter;
            const std::size_t n = std::min<std::size_t>({count, kChunk, queue.size()});
            std::copy_n(queue.begin(), n, buffer);
            queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(n));
            readCount = static_cast<std::uint32_t>(n);
        }
        if (readCount > 0 && Trace != nullptr) Trace->OnReceived(buffer, readCount, BaudRate);
        return 0;
    }

    std::int32_t InQueueCount() override
    {
        ClearErrors();
        if (!open_) {
            Fail(kInvalidHandleError, "");
            return -1;
        }
        CatchUp();
        std::lock_guard lock(cable_->mutex);
        if (!Alive()) {
            Fail(kClearCommError, kPulled);
            return -1;
        }
        return static_cast<std::int32_t>(cable_->toWriter.size());
    }

    // Sleeps on the cable's clock until the radio has something to do or the
    // time is up, and lets it do it.
    bool WaitForInput(int milliseconds) override
    {
        if (!open_) return false;
        Clock& clock = cable_->clock;
        const Clock::TimePoint end = clock.Now() + std::chrono::milliseconds(std::max(milliseconds, 0));
        for (;;) {
            CatchUp();
            if (InputOrDead()) return true;
            const Clock::TimePoint now = clock.Now();
            if (now >= end) return false;
            Clock::TimePoint until = end;
            if (const MemoryCable::FarEnd* far = FarEnd()) {
                const std::optional<Clock::TimePoint> due = far->NextDue();
                if (due && *due > now && *due < until) until = *due;
            }
            clock.SleepUntil(until);
        }
    }

    bool IsOpen() const override { return open_; }

private:
    // The cable this port was opened on is still plugged in. Under the lock.
    bool Alive() const { return cable_->plugged && cable_->generation == generation_; }

    bool InputOrDead() const
    {
        std::lock_guard lock(cable_->mutex);
        return !Alive() || !cable_->toWriter.empty();
    }

    MemoryCable::FarEnd* FarEnd() const
    {
        std::lock_guard lock(cable_->mutex);
        return cable_->farEnd;
    }

    // The radio does what is due by now, before the writer looks at the line.
    void CatchUp() const
    {
        if (MemoryCable::FarEnd* far = FarEnd()) far->CatchUp(cable_->clock.Now());
    }

    int Fail(const char* text, const char* reason)
    {
        LastError = text;
        SystemError = reason;
        return 1;
    }

    std::shared_ptr<MemoryCable::Shared> cable_;
    int generation_ = 0;
    bool open_ = false;
};

}  // namespace

MemoryCable::MemoryCable(Clock& clock) : shared_(std::make_shared<Shared>(clock)) {}

PortFactory MemoryCable::Ports() const
{
    return [shared = shared_] { return std::make_unique<MemoryPort>(shared); };
}

std::unique_ptr<Port> MemoryCable::MakePort() const { return std::make_unique<MemoryPort>(shared_); }

Clock& MemoryCable::Time() const { return shared_->clock; }

void MemoryCable::Attach(FarEnd& end) const
{
    std::lock_guard lock(shared_->mutex);
    shared_->farEnd = &end;
}

void MemoryCable::Detach(const FarEnd& end) const
{
    std::lock_guard lock(shared_->mutex);
    if (shared_->farEnd == &end) shared_->farEnd = nullptr;
}

void MemoryCable::Write(const std::vector<std::uint8_t>& bytes) const { Write(bytes.data(), bytes.size()); }

void MemoryCable::Write(const std::uint8_t* data, std::size_t count) const
{
    std::lock_guard lock(shared_->mutex);
    if (!shared_->plugged) return;  // nobody at the other end
    shared_->toWriter.insert(shared_->toWriter.end(), data, data + count);
}

std::vector<std::uint8_t> MemoryCable::Read(std::size_t most) const
{
    std::lock_guard lock(shared_->mutex);
    auto& queue = shared_->toRadio;
    const std::size_t n = std::min(most, queue.size());
    std::vector<std::uint8_t> bytes(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(n));
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(n));
    return bytes;
}

std::size_t MemoryCable::PendingForWriter() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->toWriter.size();
}

MemoryCable::Line MemoryCable::WriterLine() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->line;
}

bool MemoryCable::WriterIsOpen() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->writerOpen;
}

void MemoryCable::Pull(bool plugInAgain) const
{
    std::lock_guard lock(shared_->mutex);
    shared_->plugged = plugInAgain;
    ++shared_->generation;
    shared_->writerOpen = false;
    shared_->toWriter.clear();
    shared_->toRadio.clear();
}

void MemoryCable::PlugIn() const
{
    std::lock_guard lock(shared_->mutex);
    shared_->plugged = true;
}

}  // namespace ktrb
