/*
 * Serves a scripted radio on the master side of a pty. Start opens the pty, links linkPath to the
 * slave and starts serve on a thread. serve cuts what the writer sends into frames by frameLength
 * and passes each to handle. handle records the frame, commands, block numbers and a flash copy
 * under mutex_, then writes back the script's answer or goodAnswer's. The accessors copy those
 * records under the same mutex while the thread runs, and Stop joins the thread before closing the
 * descriptors.
 */
#include "e2e/ScriptedPeer.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <numeric>

namespace ktrb::test {

ScriptedPeer::~ScriptedPeer() { Stop(); }

bool ScriptedPeer::Start(const std::string& linkPath)
{
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    // If a step fails after posix_openpt, master_ stays open and Stop closes it later.
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return false;
    const char* name = ptsname(master_);
    if (name == nullptr) return false;
    // Our own descriptor on the slave keeps the line up while the writer
    // closes and re-opens it; raw, so that the noise arrives as it is.
    slave_ = ::open(name, O_RDWR | O_NOCTTY);
    if (slave_ < 0) return false;
    termios tio{};
    tcgetattr(slave_, &tio);
    cfmakeraw(&tio);
    tcsetattr(slave_, TCSANOW, &tio);
    ::unlink(linkPath.c_str());
    // The old link was removed first because symlink fails on an existing path; linkPath_ is set
    // only once the link exists, so Stop unlinks only a link this peer made.
    if (::symlink(name, linkPath.c_str()) != 0) return false;
    linkPath_ = linkPath;
    // The noise goes into the master before the thread starts, so it waits in the slave's input
    // for the writer's first read and never reaches serve.
    if (!noise_.empty() && ::write(master_, noise_.data(), noise_.size()) < 0) return false;
    thread_ = std::thread([this] { serve(); });
    return true;
}

void ScriptedPeer::Stop()
{
    stop_ = true;
    // Joining before closing keeps serve from polling a closed descriptor; every field is reset,
    // so the destructor's second call does nothing.
    if (thread_.joinable()) thread_.join();
    if (!linkPath_.empty()) ::unlink(linkPath_.c_str());
    linkPath_.clear();
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
    slave_ = master_ = -1;
}

void ScriptedPeer::HangUp()
{
    // On the serve thread, the next loop sees master_ below zero and only sleeps until Stop, and
    // handle skips writing the current answer.
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    master_ = slave_ = -1;
}

std::size_t ScriptedPeer::frameLength(const std::vector<std::uint8_t>& pending) const
{
    // Returns 0 while too few bytes have arrived to know the length; for these three the second
    // byte counts bytes past a three-byte frame, so 0x10 0x02 needs 5 bytes.
    switch (pending[0]) {
    case 0x10:
    case 0x11:
    case 0x3F:
        return pending.size() < 2 ? 0 : 3u + pending[1];
    case 0x50:
        if (pending.size() < 5) return 0;
        // Four address bytes of 0xFF make a 6-byte end frame; any other address makes a 134-byte
        // block: command, 4 address bytes, 128 data bytes and one more byte.
        return (pending[1] & pending[2] & pending[3] & pending[4]) == 0xFF ? 6 : 134;
    default:
        // Any other first byte is a frame of its own, so stray bytes are each handled alone.
        return 1;
    }
}

std::vector<std::uint8_t> ScriptedPeer::goodAnswer(const std::vector<std::uint8_t>& frame)
{
    switch (frame[0]) {
    case 0x00: return {0x00};
    case 0x55: return {0xE6};
    case 0x27: return {0x01, 0x02, 0x03, 0x80, 0x05};
    case 0x29: return {0x01, 0x02, 0x00, 0x04};
    case 0x4F: return {0x00, 0x00, 0x00, 0x00, 0x00};
    case 0x4B: {
        // The sum wraps at 32 bits; untouched flash gives 0x80000 × 0xFF = 0x07F80000, sent high
        // byte first in bytes 2 to 5.
        const std::uint32_t sum = std::accumulate(flash_.begin(), flash_.end(), std::uint32_t{0});
        return {0x00, 0x00, static_cast<std::uint8_t>(sum >> 24), static_cast<std::uint8_t>(sum >> 16),
                static_cast<std::uint8_t>(sum >> 8), static_cast<std::uint8_t>(sum), 0x00};
    }
    default: return {0x06};
    }
}

void ScriptedPeer::handle(const std::vector<std::uint8_t>& frame)
{
    int index = 0;
    {
        // The lock is released before the script runs, so the script may call the accessors or
        // HangUp without locking mutex_ twice.
        std::lock_guard lock(mutex_);
        index = static_cast<int>(frames_.size());
        frames_.push_back(frame);
        const bool block = frame[0] == 0x50 && frame.size() == 134;
        // Only 0x00 frames and full blocks collapse; a 6-byte end frame after blocks is listed
        // again even though its first byte is also 0x50.
        const bool repeat = !commands_.empty() && commands_.back() == frame[0] && (frame[0] == 0x00 || block);
        if (!repeat) commands_.push_back(frame[0]);
        if (block) {
            // Bytes 00 00 01 00 give address 0x100, block 2; the block number is recorded even
            // when the 128 bytes fall outside the 0x80000-byte flash and are not copied.
            const std::uint32_t address = (std::uint32_t{frame[1]} << 24) | (std::uint32_t{frame[2]} << 16) |
                                          (std::uint32_t{frame[3]} << 8) | frame[4];
            blocks_.push_back(static_cast<int>(address / 128));
            if (address + 128 <= flash_.size()) std::copy(frame.begin() + 5, frame.begin() + 133, flash_.begin() + address);
        } else if (frame[0] == 0x50) {
            endBlockSeen_ = true;
        }
    }
    std::optional<std::vector<std::uint8_t>> answer;
    if (script_) answer = script_(frame, index);
    if (!answer) {
        std::lock_guard lock(mutex_);
        // Locked because goodAnswer reads flash_.
        answer = goodAnswer(frame);
    }
    // An empty answer writes nothing; the master may already be closed by HangUp in the script.
    if (master_ >= 0 && !answer->empty() && ::write(master_, answer->data(), answer->size()) < 0) return;
}

void ScriptedPeer::serve()
{
    std::vector<std::uint8_t> pending;
    std::uint8_t chunk[4096];
    while (!stop_) {
        if (master_ < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        // The 20 ms timeout lets the loop notice stop_ soon after Stop sets it.
        pollfd pfd{master_, POLLIN, 0};
        if (::poll(&pfd, 1, 20) <= 0) continue;
        const ssize_t got = ::read(master_, chunk, sizeof chunk);
        if (got <= 0) continue;
        // pending carries partial frames across reads; the inner loop takes each whole frame
        // present and stops at the first incomplete one.
        pending.insert(pending.end(), chunk, chunk + got);
        for (;;) {
            if (pending.empty()) break;
            const std::size_t length = frameLength(pending);
            if (length == 0 || pending.size() < length) break;
            std::vector<std::uint8_t> frame(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(length));
            pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(length));
            handle(frame);
        }
    }
}

std::vector<std::uint8_t> ScriptedPeer::Commands() const
{
    // Each accessor returns a copy taken under mutex_, so the caller's vector does not change
    // while the thread keeps recording.
    std::lock_guard lock(mutex_);
    return commands_;
}

std::vector<int> ScriptedPeer::Blocks() const
{
    std::lock_guard lock(mutex_);
    return blocks_;
}

std::vector<std::vector<std::uint8_t>> ScriptedPeer::Frames() const
{
    std::lock_guard lock(mutex_);
    return frames_;
}

bool ScriptedPeer::EndBlockSeen() const
{
    std::lock_guard lock(mutex_);
    return endBlockSeen_;
}

std::vector<std::uint8_t> ScriptedPeer::Flash() const
{
    std::lock_guard lock(mutex_);
    return flash_;
}

}  // namespace ktrb::test
