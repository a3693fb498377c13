/*
 * Serves the simulated radio over a pseudo-terminal. PtyLine is the RadioLine the radio's protocol
 * code drives: it waits on the pty master and on a stop pipe together, reads and writes the master
 * without blocking, and reads the writer's line settings back from it. SimulatedRadio is a
 * LineRadio that owns one PtyLine: Open builds the pty and points the link at its slave, then the
 * radio serves on its own thread (Start) or in the caller's. Unplug swaps or drops the pty under a
 * mutex, so SlavePath can be read from other threads while the radio serves.
 */
#include "sim/posix/SimulatedRadio.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <mutex>

#include "sim/posix/PtyLink.h"

namespace ktrb::sim {

// The radio's end of a pseudo-terminal: its master, and a pipe that ends the
// waits (a signal handler may write to it).
class PtyLine : public RadioLine {
public:
    PtyLine()
    {
        // Without the pipe a stop is still seen, at the next idle poll.
        if (::pipe2(stopPipe_, O_CLOEXEC | O_NONBLOCK) != 0) stopPipe_[0] = stopPipe_[1] = -1;
    }
    ~PtyLine() override
    {
        for (const int fd : stopPipe_) {
            if (fd >= 0) ::close(fd);
        }
    }

    bool Open(const std::string& linkPath, std::string& error)
    {
        // A second Open is refused and the first pty stays as it is.
        if (pty_) {
            error = "the simulated radio is already open on " + linkPath_;
            return false;
        }
        auto pty = PtyLink::Create(error);
        if (!pty) return false;
        // The link is pointed before pty_ is set. If PointLink fails, the local pty is destroyed,
        // which closes its descriptors.
        if (!PointLink(linkPath, pty->SlavePath(), error)) return false;
        std::lock_guard lock(mutex_);
        pty_ = std::move(pty);
        linkPath_ = linkPath;
        return true;
    }

    std::string SlavePath() const
    {
        std::lock_guard lock(mutex_);
        return pty_ ? pty_->SlavePath() : std::string();
    }

    // Removes the link when it still leads to this radio's pty.
    void RemoveLink() const
    {
        if (pty_) RemoveLinkTo(linkPath_, pty_->SlavePath());
    }

    Event WaitForInput(std::chrono::milliseconds timeout) override
    {
        if (!pty_) return Event::Stop;
        // A stop pipe of -1 is ignored by poll, so without a pipe only the master is watched.
        std::array<pollfd, 2> fds{pollfd{pty_->Master(), POLLIN, 0}, pollfd{stopPipe_[0], POLLIN, 0}};
        const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(timeout.count()));
        // A poll cut short by a signal (EINTR) is not a stop. It falls through to the revents
        // checks below.
        if (ready < 0 && errno != EINTR) return Event::Stop;
        // The pipe is checked first and never read here, so once Wake has run, every later wait
        // reports Stop. Input comes before the hang-up checks, so bytes still buffered are read
        // before Lost is reported.
        if (fds[1].revents != 0) return Event::Stop;
        if ((fds[0].revents & POLLIN) != 0) return Event::Input;
        if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return Event::Lost;
        return Event::Quiet;
    }

    long Read(std::uint8_t* buffer, std::size_t size) override
    {
        const ssize_t count = ::read(pty_->Master(), buffer, size);
        // EAGAIN and EINTR mean nothing to read now and give 0. Other errors give -1.
        if (count < 0 && errno != EAGAIN && errno != EINTR) return -1;
        return count < 0 ? 0 : static_cast<long>(count);
    }

    LineSettings Line() const override { return pty_->ReadLine(); }

    long WriteSome(const std::uint8_t* bytes, std::size_t count) override { return pty_->WriteSome(bytes, count); }

    bool WaitForRoom(std::chrono::milliseconds timeout) override
    {
        pollfd room{pty_->Master(), POLLOUT, 0};
        // True only when the master can take bytes within the timeout. A timeout or an error gives
        // false.
        return ::poll(&room, 1, static_cast<int>(timeout.count())) > 0;
    }

    int PendingForWriter() const override { return pty_ ? pty_->PendingForWriter() : 0; }

    void WaitForStop(std::chrono::milliseconds timeout) override
    {
        // A delay that a Wake cuts short. The byte is left in the pipe.
        pollfd stop{stopPipe_[0], POLLIN, 0};
        ::poll(&stop, 1, static_cast<int>(timeout.count()));
    }

    void Wake() override
    {
        if (stopPipe_[1] >= 0) {
            // One byte is enough to wake every poll on the read end. When the pipe is already full
            // the write fails without blocking, and the pending byte still does the job.
            const char byte = 1;
            [[maybe_unused]] const auto written = ::write(stopPipe_[1], &byte, 1);
        }
    }

    bool Unplug(bool again, std::string& error) override
    {
        // When again is true, a new pty takes over the same link path, and a failure there leaves
        // fresh empty. When again is false, the link is removed only if it still leads to the old
        // slave. Both ways, a null pty_ gives false.
        std::unique_ptr<PtyLink> fresh;
        if (again) {
            // Plugged in again: a new device behind the same path.
            fresh = PtyLink::Create(error);
            if (fresh && !PointLink(linkPath_, fresh->SlavePath(), error)) fresh.reset();
        } else {
            RemoveLinkTo(linkPath_, pty_->SlavePath());
        }
        std::lock_guard lock(mutex_);
        pty_ = std::move(fresh);  // closes the master: the writer's reads and writes now fail
        return pty_ != nullptr;
    }

private:
    mutable std::mutex mutex_;  // guards pty_ against the reporting threads
    std::unique_ptr<PtyLink> pty_;
    std::string linkPath_;
    // Read end [0] is polled by the waits; write end [1] is written by Wake. Both are -1 when
    // pipe2 failed.
    int stopPipe_[2] = {-1, -1};
};

// LineRadio owns the PtyLine; Pty casts back to it.
SimulatedRadio::SimulatedRadio(SimOptions options) : LineRadio(std::move(options), std::make_unique<PtyLine>()) {}

SimulatedRadio::~SimulatedRadio()
{
    // Serving stops before the link is removed, so the serving thread is no longer using the pty
    // when the link goes.
    StopServing();
    Pty().RemoveLink();
}

// The static_cast holds because the constructor always hands LineRadio a PtyLine.
PtyLine& SimulatedRadio::Pty() const { return static_cast<PtyLine&>(Line()); }

bool SimulatedRadio::Open(const std::string& linkPath, std::string& error)
{
    if (!Pty().Open(linkPath, error)) return false;
    // PutNoise runs only once the pty and link are in place. It is skipped when Open fails.
    PutNoise();
    return true;
}

bool SimulatedRadio::Start(const std::string& linkPath, std::string& error)
{
    // A second Start while serving is refused before any pty is opened.
    if (Serving()) {
        error = "the simulated radio is already running";
        return false;
    }
    if (!Open(linkPath, error)) return false;
    Serve();
    return true;
}

std::string SimulatedRadio::SlavePath() const { return Pty().SlavePath(); }

}  // namespace ktrb::sim
