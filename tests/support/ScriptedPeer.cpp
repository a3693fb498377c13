/*
 * Reassembles the writer's bytes into frames, logs each one, and answers it from the test's script
 * or as a good boot program would. Received buffers the bytes and cuts off whole frames by
 * FrameLength. Handle logs each frame under the mutex, keeps a flash copy from the block frames,
 * then calls the script outside the lock. The accessors return copies of the logs under the same
 * mutex.
 */
#include "support/ScriptedPeer.h"

#include <numeric>

namespace ktrb::test {

ScriptedPeer::~ScriptedPeer() { Stop(); }

bool ScriptedPeer::Start(TestLine& line)
{
    std::unique_ptr<PeerEnd> end =
        line.Serve([this](PeerEnd& at, const std::uint8_t* data, std::size_t count) { Received(at, data, count); });
    // A line that cannot be served leaves the peer stopped; the noise goes out before any command.
    if (!end) return false;
    if (!noise_.empty()) end->Send(noise_);
    end_ = std::move(end);
    return true;
}

void ScriptedPeer::Stop() { end_.reset(); }

void ScriptedPeer::HangUp()
{
    if (answering_ != nullptr) answering_->HangUp();
}

std::size_t ScriptedPeer::FrameLength(const Bytes& pending) const
{
    // Returns 0 while more bytes are needed; pending is never empty here. For 0x10, 0x11 and 0x3F
    // the second byte is a payload length: {0x10, 0x02, ...} is 5 bytes long.
    switch (pending[0]) {
        case 0x10:
        case 0x11:
        case 0x3F: return pending.size() < 2 ? 0 : 3u + pending[1];
        case 0x50:
            if (pending.size() < 5) return 0;
            // Four 0xFF address bytes mark the 6-byte end frame; otherwise it is a block of
            // command, 4 address bytes, 128 data bytes and one more byte.
            return (pending[1] & pending[2] & pending[3] & pending[4]) == 0xFF ? 6 : 134;
        default: return 1;
    }
}

Bytes ScriptedPeer::GoodAnswer(const Bytes& frame)
{
    switch (frame[0]) {
        case 0x00: return {0x00};
        case 0x55: return {0xE6};
        case 0x27: return {0x01, 0x02, 0x03, 0x80, 0x05};
        case 0x29: return {0x01, 0x02, 0x00, 0x04};
        case 0x4F: return {0x00, 0x00, 0x00, 0x00, 0x00};
        case 0x4B: {
            // Big-endian sum over the whole flash copy, the 0xFF fill included.
            const std::uint32_t sum = std::accumulate(flash_.begin(), flash_.end(), std::uint32_t{0});
            return {0x00,
                    0x00,
                    static_cast<std::uint8_t>(sum >> 24),
                    static_cast<std::uint8_t>(sum >> 16),
                    static_cast<std::uint8_t>(sum >> 8),
                    static_cast<std::uint8_t>(sum),
                    0x00};
        }
        default: return {0x06};
    }
}

void ScriptedPeer::Handle(PeerEnd& end, const Bytes& frame)
{
    int index = 0;
    {
        std::lock_guard lock(mutex_);
        index = static_cast<int>(frames_.size());
        frames_.push_back(frame);
        const bool block = frame[0] == 0x50 && frame.size() == 134;
        // A run of 0x00 syncs or of blocks counts once in commands_, while every frame still goes
        // into frames_.
        const bool repeat = !commands_.empty() && commands_.back() == frame[0] && (frame[0] == 0x00 || block);
        if (!repeat) commands_.push_back(frame[0]);
        if (block) {
            const std::uint32_t address = (std::uint32_t{frame[1]} << 24) | (std::uint32_t{frame[2]} << 16) |
                                          (std::uint32_t{frame[3]} << 8) | frame[4];
            blocks_.push_back(static_cast<int>(address / 128));
            // A block whose address lies beyond the flash copy is logged but not stored.
            if (address + 128 <= flash_.size())
                std::copy(frame.begin() + 5, frame.begin() + 133, flash_.begin() + address);
        } else if (frame[0] == 0x50) {
            endBlockSeen_ = true;
        }
    }
    std::optional<Bytes> answer;
    // Set only while the script runs, so HangUp acts on the end of this frame.
    answering_ = &end;
    if (script_) answer = script_(frame, index);
    answering_ = nullptr;
    if (!answer) {
        std::lock_guard lock(mutex_);
        answer = GoodAnswer(frame);
    }
    if (!answer->empty()) end.Send(*answer);
}

void ScriptedPeer::Received(PeerEnd& end, const std::uint8_t* data, std::size_t count)
{
    pending_.insert(pending_.end(), data, data + count);
    while (!pending_.empty()) {
        const std::size_t length = FrameLength(pending_);
        // An incomplete frame stays in pending_ until a later receipt completes it.
        if (length == 0 || pending_.size() < length) break;
        const Bytes frame(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(length));
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(length));
        Handle(end, frame);
    }
}

Bytes ScriptedPeer::Commands() const
{
    std::lock_guard lock(mutex_);
    return commands_;
}

std::vector<int> ScriptedPeer::Blocks() const
{
    std::lock_guard lock(mutex_);
    return blocks_;
}

std::vector<Bytes> ScriptedPeer::Frames() const
{
    std::lock_guard lock(mutex_);
    return frames_;
}

bool ScriptedPeer::EndBlockSeen() const
{
    std::lock_guard lock(mutex_);
    return endBlockSeen_;
}

Bytes ScriptedPeer::Flash() const
{
    std::lock_guard lock(mutex_);
    return flash_;
}

}  // namespace ktrb::test
