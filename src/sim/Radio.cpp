#include "sim/Radio.h"

#include <algorithm>
#include <array>
#include <optional>

#include "sim/AdapterLatencyLine.h"

namespace ktrb::sim {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kIdlePoll{1000};     // longest wait for input between looks at the stop flag
constexpr std::chrono::milliseconds kWritePoll{1000};    // longest wait for room in the writer's input queue
constexpr std::chrono::milliseconds kSettle{20};         // lets a reply reach the writer's queue before it is counted
constexpr std::chrono::milliseconds kDrainPollStep{10};  // between looks at the writer's queue
constexpr std::chrono::milliseconds kUnplugDrain{
    500};  // for the writer to read the last acknowledge before the cable goes
constexpr std::chrono::milliseconds kFinalDrain{1000};  // for the writer to read the last reply before the radio stops
constexpr std::chrono::microseconds kSpinTime{150};     // the end of a pause, spun rather than slept
constexpr std::size_t kReadChunk = 4096;                // bytes read from the line at once

Clock::duration ByteTime(int bitsPerSecond, int bitsPerByte)
{
    if (bitsPerSecond <= 0) return Clock::duration::zero();
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(bitsPerByte) / bitsPerSecond));
}

std::chrono::milliseconds TimeUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return std::clamp(left, std::chrono::milliseconds::zero(), kIdlePoll);
}

}  // namespace

LineRadio::LineRadio(SimOptions options, std::unique_ptr<RadioLine> line)
    : options_(std::move(options)),
      program_(std::make_unique<BootProgram>(options_)),
      ownLine_(line.get()),
      line_(WithAdapterLatency(std::move(line), options_.adapterLatencyMs))
{
}

LineRadio::~LineRadio() { StopServing(); }

void LineRadio::Serve()
{
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
}

void LineRadio::StopServing()
{
    RequestStop();
    if (thread_.joinable()) thread_.join();
}

void LineRadio::RequestStop()
{
    stopRequested_.store(true);
    line_->Wake();
}

bool LineRadio::WaitDone(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    return doneChanged_.wait_for(lock, timeout, [this] { return done_; });
}

std::vector<std::uint8_t> LineRadio::Flash() const
{
    std::lock_guard lock(mutex_);
    return program_->Flash();
}

SimReport LineRadio::Report() const
{
    std::lock_guard lock(mutex_);
    return program_->Report();
}

void LineRadio::NoteFault(const std::string& fault)
{
    std::lock_guard lock(mutex_);
    program_->NoteFault(fault);
}

void LineRadio::PutNoise()
{
    if (options_.noise <= 0) return;
    const auto noise = NoiseBytes(options_.noise);
    line_->WriteSome(noise.data(), noise.size());
    NoteFault("noise " + std::to_string(noise.size()));
}

void LineRadio::Run()
{
    std::optional<Clock::time_point> lineFreeAt;  // when the last byte read has fully crossed the emulated line
    std::array<std::uint8_t, kReadChunk> chunk{};
    bool running = true;

    while (running && !stopRequested_.load()) {
        std::optional<Clock::time_point> deadline;
        {
            std::lock_guard lock(mutex_);
            if (program_->Done()) break;
            deadline = program_->Deadline();
        }
        const RadioLine::Event event = line_->WaitForInput(deadline ? TimeUntil(*deadline) : kIdlePoll);
        if (event == RadioLine::Event::Stop) break;

        if (event == RadioLine::Event::Input) {
            const long count = line_->Read(chunk.data(), chunk.size());
            if (count < 0) {
                NoteFault("link lost");
                break;
            }
            // Settings are read again with every piece: the writer re-opens
            // the port at each bit-rate switch.
            const LineSettings settings = line_->Line();
            {
                std::lock_guard lock(mutex_);
                program_->NoteLine(settings);
            }
            // Each byte is heard when it has fully crossed the emulated line.
            // The schedule runs from the arrival, not from the end of the last
            // pause, so that a pause that overshoots is made up by the next
            // bytes; a byte that draws no answer is taken without a pause.
            const Clock::time_point arrival = Clock::now();
            for (long i = 0; running && i < count; ++i) {
                Clock::time_point heardAt = Clock::now();
                if (options_.lineRate) {
                    lineFreeAt = std::max(arrival, lineFreeAt.value_or(arrival)) +
                                 ByteTime(settings.bitsPerSecond, settings.BitsPerByte());
                    heardAt = *lineFreeAt;
                }
                BootAction action;
                {
                    std::lock_guard lock(mutex_);
                    action = program_->Receive(chunk[static_cast<std::size_t>(i)], settings, heardAt);
                }
                running = Perform(action, settings, heardAt);
                if (action.unplug) break;  // the rest was sent down a cable that is gone
            }
        } else if (event == RadioLine::Event::Lost) {
            NoteFault("link lost");
            break;
        }

        if (running && deadline && Clock::now() >= *deadline) {
            BootAction action;
            {
                std::lock_guard lock(mutex_);
                action = program_->Expire(Clock::now());
            }
            running = Perform(action, line_->Line(), Clock::now());
        }
    }
    if (plugged_ && !stopRequested_.load()) DrainReplies(kFinalDrain);
    Finish();
}

// Carries out one decision of the boot program about a byte that has
// crossed the line at heardAt; false when the radio must stop. Nothing the
// writer can see happens before heardAt, and a reply is scheduled from
// heardAt, so that the lateness of one pause is not added to the next.
bool LineRadio::Perform(const BootAction& action, const LineSettings& settings, Clock::time_point heardAt)
{
    const bool acts = action.delay.count() > 0 || !action.reply.empty() || action.unplug;
    if (!acts) return true;
    if (!Pause(heardAt - Clock::now())) return false;
    Clock::time_point replyFrom = heardAt;
    if (action.delay.count() > 0) {
        if (!Pause(std::chrono::duration_cast<Clock::duration>(action.delay))) return false;
        replyFrom = Clock::now();
    }
    if (!action.reply.empty() && !SendReply(action.reply, settings.bitsPerSecond, settings.BitsPerByte(), replyFrom)) {
        return false;
    }
    return !action.unplug || Unplug();
}

void LineRadio::Finish()
{
    std::lock_guard lock(mutex_);
    done_ = true;
    doneChanged_.notify_all();
}

bool LineRadio::Pause(Clock::duration length)
{
    // The line's wait counts in whole milliseconds, too coarse for a byte
    // time (260 us at 38400 bit/s): it is used only while a millisecond or
    // more is left, rounded down; a fine sleep follows, and the last moments
    // are spun, since a sleep wakes up late by the timer slack (50 us and more).
    const auto until = Clock::now() + length;
    while (!stopRequested_.load()) {
        const auto left = until - Clock::now();
        if (left <= Clock::duration::zero()) return true;
        const auto wholeMs = std::chrono::floor<std::chrono::milliseconds>(left);
        if (wholeMs.count() >= 1) {
            line_->WaitForStop(std::min(wholeMs, kIdlePoll));
        } else if (left > kSpinTime) {
            std::this_thread::sleep_for(left - kSpinTime);
        } else {
            std::this_thread::yield();
        }
    }
    return false;
}

bool LineRadio::SendReply(const std::vector<std::uint8_t>& reply, int bitsPerSecond, int bitsPerByte,
                          Clock::time_point start)
{
    // With line-rate emulation byte i leaves (i + 1) byte times after the
    // start, on a fixed schedule; otherwise the whole reply leaves at once.
    const std::size_t step = options_.lineRate ? 1 : reply.size();
    const Clock::duration byteTime = ByteTime(bitsPerSecond, bitsPerByte);
    std::size_t sent = 0;
    while (sent < reply.size()) {
        if (options_.lineRate && !Pause(start + byteTime * static_cast<long>(sent + 1) - Clock::now())) return false;
        const std::size_t count = std::min(step, reply.size() - sent);
        const long written = line_->WriteSome(reply.data() + sent, count);
        if (written < 0) {
            NoteFault("reply not sent");
            return false;
        }
        if (written == 0 && (!line_->WaitForRoom(kWritePoll) || stopRequested_.load())) return false;
        sent += static_cast<std::size_t>(written);
    }
    return true;
}

void LineRadio::DrainReplies(std::chrono::milliseconds limit)
{
    const auto start = Clock::now();
    if (!Pause(kSettle)) return;
    while (line_->PendingForWriter() > 0 && Clock::now() - start < limit) {
        if (!Pause(kDrainPollStep)) return;
    }
}

bool LineRadio::Unplug()
{
    // The writer gets the acknowledge first, then finds its port dead.
    DrainReplies(kUnplugDrain);
    bool more = false;
    {
        std::lock_guard lock(mutex_);
        more = !program_->Done();
    }
    std::string error;
    plugged_ = line_->Unplug(more, error);
    if (more && !plugged_) NoteFault("replug failed: " + error);
    return plugged_;
}

}  // namespace ktrb::sim
