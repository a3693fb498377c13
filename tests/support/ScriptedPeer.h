#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "support/TestLine.h"

namespace ktrb::test {

// A radio whose every answer a test can script: it splits what the writer
// sends into commands and frames, answers each like a good boot program
// unless the script says otherwise, and records what it received. For the
// cases the simulated radio has no switch for.
class ScriptedPeer {
public:
    // A frame received, with its running number (0 = the first of the session).
    using Script = std::function<std::optional<Bytes>(const Bytes& frame, int index)>;
    // nullopt: answer as a good radio; an empty vector: answer nothing.

    ScriptedPeer() = default;
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    void SetScript(Script script) { script_ = std::move(script); }
    // Bytes waiting for the writer before it sends anything.
    void SetNoise(Bytes noise) { noise_ = std::move(noise); }

    // Serves at the far end of the line until Stop.
    bool Start(TestLine& line);
    void Stop();

    // Pulls the cable, so that the writer's port fails. Call it from the
    // script only: it acts on the end the script answers through.
    void HangUp();

    // First bytes of every frame received, in order (a run of syncs or of
    // blocks counts once), and the block numbers received.
    Bytes Commands() const;
    std::vector<int> Blocks() const;
    std::vector<Bytes> Frames() const;
    bool EndBlockSeen() const;
    Bytes Flash() const;

private:
    void Received(PeerEnd& end, const std::uint8_t* data, std::size_t count);
    std::size_t FrameLength(const Bytes& pending) const;
    Bytes GoodAnswer(const Bytes& frame);
    void Handle(PeerEnd& end, const Bytes& frame);

    Script script_;
    Bytes noise_;
    // Made and dropped by the test's thread only; the line's thread answers
    // through the end it is given with each receipt.
    std::unique_ptr<PeerEnd> end_;
    // Where the line serves the peer:
    Bytes pending_;                 // what the writer sent that is no whole frame yet
    PeerEnd* answering_ = nullptr;  // the end of the frame being handled

    mutable std::mutex mutex_;
    std::vector<Bytes> frames_;
    Bytes commands_;
    std::vector<int> blocks_;
    Bytes flash_ = Bytes(0x80000, 0xFF);
    bool endBlockSeen_ = false;
};

}  // namespace ktrb::test
