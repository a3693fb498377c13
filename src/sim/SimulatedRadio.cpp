#include "sim/SimulatedRadio.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "sim/BootProgram.h"
#include "sim/PtyLink.h"

namespace ktrb::sim {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kIdlePollMs = 1000;                            // longest sleep between looks at the stop flag
constexpr int kWritePollMs = 1000;                           // longest wait for room in the writer's input queue
constexpr std::chrono::milliseconds kSettle{20};             // lets a reply reach the writer's queue before it is counted
constexpr std::chrono::milliseconds kDrainPollStep{10};      // between looks at the writer's queue
constexpr std::chrono::milliseconds kUnplugDrain{500};       // for the writer to read the last acknowledge before the cable goes
constexpr std::chrono::milliseconds kFinalDrain{1000};       // for the writer to read the last reply before the radio stops
constexpr std::chrono::microseconds kSpinTime{150};         // the end of a pause, spun rather than slept
constexpr std::size_t kReadChunk = 4096;                     // bytes read from the master at once
constexpr int kMaxNoise = 2048;                              // garbage bytes at most; the writer drops up to 2048

// Garbage for the writer's input queue. It never holds the bytes a writer
// waits for at the start (0x00, 0x06, 0xE6), so a writer that keeps it fails.
std::vector<std::uint8_t> Noise(int count) {
    std::vector<std::uint8_t> bytes;
    std::uint32_t state = 0x2545F491;
    while (static_cast<int>(bytes.size()) < count) {
        state = state * 1103515245u + 12345u;
        const auto byte = static_cast<std::uint8_t>(state >> 16);
        if (byte != kSync && byte != kAck && byte != kHandshakeReply) bytes.push_back(byte);
    }
    return bytes;
}

Clock::duration ByteTime(int bitsPerSecond, int bitsPerByte) {
    if (bitsPerSecond <= 0) return Clock::duration::zero();
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(bitsPerByte) / bitsPerSecond));
}

int MillisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, kIdlePollMs));
}

}  // namespace

SimulatedRadio::SimulatedRadio(SimOptions options)
    : options_(std::move(options)), program_(std::make_unique<BootProgram>(options_)) {
    // Without the pipe a stop is still seen, at the next idle poll.
    if (::pipe2(stopPipe_, O_CLOEXEC | O_NONBLOCK) != 0) stopPipe_[0] = stopPipe_[1] = -1;
}

SimulatedRadio::~SimulatedRadio() {
    RequestStop();
    if (thread_.joinable()) thread_.join();
    if (pty_) RemoveLinkTo(linkPath_, pty_->SlavePath());
    for (const int fd : stopPipe_) {
        if (fd >= 0) ::close(fd);
    }
}

bool SimulatedRadio::Open(const std::string& linkPath, std::string& error) {
    if (pty_) {
        error = "the simulated radio is already open on " + linkPath_;
        return false;
    }
    auto pty = PtyLink::Create(error);
    if (!pty) return false;
    if (!PointLink(linkPath, pty->SlavePath(), error)) return false;
    if (options_.noise > 0) {
        const auto noise = Noise(std::min(options_.noise, kMaxNoise));
        pty->WriteSome(noise.data(), noise.size());
        program_->NoteFault("noise " + std::to_string(noise.size()));
    }
    std::lock_guard lock(mutex_);
    pty_ = std::move(pty);
    linkPath_ = linkPath;
    return true;
}

bool SimulatedRadio::Start(const std::string& linkPath, std::string& error) {
    if (thread_.joinable()) {
        error = "the simulated radio is already running";
        return false;
    }
    if (!Open(linkPath, error)) return false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void SimulatedRadio::RequestStop() {
    stopRequested_.store(true);
    if (stopPipe_[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write(stopPipe_[1], &byte, 1);
    }
}

bool SimulatedRadio::WaitDone(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return doneChanged_.wait_for(lock, timeout, [this] { return done_; });
}

std::string SimulatedRadio::SlavePath() const {
    std::lock_guard lock(mutex_);
    return pty_ ? pty_->SlavePath() : std::string();
}

std::vector<std::uint8_t> SimulatedRadio::Flash() const {
    std::lock_guard lock(mutex_);
    return program_->Flash();
}

SimReport SimulatedRadio::Report() const {
    std::lock_guard lock(mutex_);
    return program_->Report();
}

void SimulatedRadio::Run() {
    std::optional<Clock::time_point> lineFreeAt;  // when the last byte read has fully crossed the emulated line
    std::array<std::uint8_t, kReadChunk> chunk{};
    bool running = pty_ != nullptr;

    // Carries out one decision of the boot program about a byte that has
    // crossed the line at heardAt; false when the radio must stop. Nothing
    // the writer can see happens before heardAt, and a reply is scheduled
    // from heardAt, so that the lateness of one pause is not added to the next.
    auto perform = [this](const BootAction& action, const LineSettings& line, Clock::time_point heardAt) {
        const bool acts = action.delay.count() > 0 || !action.reply.empty() || action.unplug;
        if (!acts) return true;
        if (!pause(heardAt - Clock::now())) return false;
        Clock::time_point replyFrom = heardAt;
        if (action.delay.count() > 0) {
            if (!pause(std::chrono::duration_cast<Clock::duration>(action.delay))) return false;
            replyFrom = Clock::now();
        }
        if (!action.reply.empty() &&
            !sendReply(action.reply, line.bitsPerSecond, line.BitsPerByte(), replyFrom)) {
            return false;
        }
        return !action.unplug || unplug();
    };

    while (running && !stopRequested_.load()) {
        std::optional<Clock::time_point> deadline;
        {
            std::lock_guard lock(mutex_);
            if (program_->Done()) break;
            deadline = program_->Deadline();
        }
        std::array<pollfd, 2> fds{pollfd{pty_->Master(), POLLIN, 0}, pollfd{stopPipe_[0], POLLIN, 0}};
        const int timeout = deadline ? MillisecondsUntil(*deadline) : kIdlePollMs;
        const int ready = ::poll(fds.data(), fds.size(), timeout);
        if (ready < 0 && errno != EINTR) break;
        if (fds[1].revents != 0) break;

        if ((fds[0].revents & POLLIN) != 0) {
            const ssize_t count = ::read(pty_->Master(), chunk.data(), chunk.size());
            if (count < 0 && errno != EAGAIN && errno != EINTR) {
                std::lock_guard lock(mutex_);
                program_->NoteFault("link lost");
                break;
            }
            // Settings are read again with every piece: the writer re-opens
            // the port at each bit-rate switch.
            const LineSettings line = pty_->ReadLine();
            {
                std::lock_guard lock(mutex_);
                program_->NoteLine(line);
            }
            // Each byte is heard when it has fully crossed the emulated line.
            // The schedule runs from the arrival, not from the end of the last
            // pause, so that a pause that overshoots is made up by the next
            // bytes; a byte that draws no answer is taken without a pause.
            const Clock::time_point arrival = Clock::now();
            for (ssize_t i = 0; running && i < count; ++i) {
                Clock::time_point heardAt = Clock::now();
                if (options_.lineRate) {
                    lineFreeAt = std::max(arrival, lineFreeAt.value_or(arrival)) +
                                 ByteTime(line.bitsPerSecond, line.BitsPerByte());
                    heardAt = *lineFreeAt;
                }
                BootAction action;
                {
                    std::lock_guard lock(mutex_);
                    action = program_->Receive(chunk[static_cast<std::size_t>(i)], line, heardAt);
                }
                running = perform(action, line, heardAt);
                if (action.unplug) break;  // the rest was sent down a cable that is gone
            }
        } else if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            std::lock_guard lock(mutex_);
            program_->NoteFault("link lost");
            break;
        }

        if (running && deadline && Clock::now() >= *deadline) {
            BootAction action;
            {
                std::lock_guard lock(mutex_);
                action = program_->Expire(Clock::now());
            }
            running = perform(action, pty_->ReadLine(), Clock::now());
        }
    }
    if (pty_ && !stopRequested_.load()) drainReplies(kFinalDrain);
    finish();
}

void SimulatedRadio::finish() {
    std::lock_guard lock(mutex_);
    done_ = true;
    doneChanged_.notify_all();
}

bool SimulatedRadio::pause(Clock::duration length) {
    // poll counts in whole milliseconds, too coarse for a byte time (260 us at
    // 38400 bit/s): it waits for the stop pipe only while a millisecond or
    // more is left, rounded down; a fine sleep follows, and the last moments
    // are spun, since a sleep wakes up late by the timer slack (50 us and more).
    const auto until = Clock::now() + length;
    while (!stopRequested_.load()) {
        const auto left = until - Clock::now();
        if (left <= Clock::duration::zero()) return true;
        const auto wholeMs = std::chrono::floor<std::chrono::milliseconds>(left).count();
        if (wholeMs >= 1) {
            pollfd stop{stopPipe_[0], POLLIN, 0};
            ::poll(&stop, 1, static_cast<int>(std::min<long long>(wholeMs, kIdlePollMs)));
        } else if (left > kSpinTime) {
            std::this_thread::sleep_for(left - kSpinTime);
        } else {
            std::this_thread::yield();
        }
    }
    return false;
}

bool SimulatedRadio::sendReply(const std::vector<std::uint8_t>& reply, int bitsPerSecond, int bitsPerByte,
                               Clock::time_point start) {
    // With line-rate emulation byte i leaves (i + 1) byte times after the
    // start, on a fixed schedule; otherwise the whole reply leaves at once.
    const std::size_t step = options_.lineRate ? 1 : reply.size();
    const Clock::duration byteTime = ByteTime(bitsPerSecond, bitsPerByte);
    std::size_t sent = 0;
    while (sent < reply.size()) {
        if (options_.lineRate && !pause(start + byteTime * static_cast<long>(sent + 1) - Clock::now())) return false;
        const std::size_t count = std::min(step, reply.size() - sent);
        const long written = pty_->WriteSome(reply.data() + sent, count);
        if (written < 0) {
            std::lock_guard lock(mutex_);
            program_->NoteFault("reply not sent");
            return false;
        }
        if (written == 0) {
            pollfd room{pty_->Master(), POLLOUT, 0};
            if (::poll(&room, 1, kWritePollMs) <= 0 || stopRequested_.load()) return false;
        }
        sent += static_cast<std::size_t>(written);
    }
    return true;
}

void SimulatedRadio::drainReplies(std::chrono::milliseconds limit) {
    const auto start = Clock::now();
    if (!pause(kSettle)) return;
    while (pty_->PendingForWriter() > 0 && Clock::now() - start < limit) {
        if (!pause(kDrainPollStep)) return;
    }
}

bool SimulatedRadio::unplug() {
    // The writer gets the acknowledge first, then finds its port dead.
    drainReplies(kUnplugDrain);
    std::unique_ptr<PtyLink> fresh;
    std::string error;
    bool more = false;
    {
        std::lock_guard lock(mutex_);
        more = !program_->Done();
    }
    if (more) {
        // Plugged in again: a new device behind the same path.
        fresh = PtyLink::Create(error);
        if (fresh && !PointLink(linkPath_, fresh->SlavePath(), error)) fresh.reset();
    } else {
        RemoveLinkTo(linkPath_, pty_->SlavePath());
    }
    std::lock_guard lock(mutex_);
    pty_ = std::move(fresh);  // closes the master: the writer's reads and writes now fail
    if (more && !pty_) {
        program_->NoteFault("replug failed: " + error);
        return false;
    }
    return pty_ != nullptr;
}

}  // namespace ktrb::sim
