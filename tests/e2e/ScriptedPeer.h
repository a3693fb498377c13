#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ktrb::test {

// A radio on a pty whose every answer a test can script: it splits what the
// writer sends into commands and frames, answers each like a good boot
// program unless the script says otherwise, and records what it received.
// For the cases the simulated radio has no switch for.
class ScriptedPeer {
public:
    // A frame received, with its running number (0 = the first of the session).
    using Script = std::function<std::optional<std::vector<std::uint8_t>>(const std::vector<std::uint8_t>& frame,
                                                                         int index)>;
    // nullopt: answer as a good radio; an empty vector: answer nothing.

    ScriptedPeer() = default;
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    void SetScript(Script script) { script_ = std::move(script); }
    // Bytes waiting for the writer before it sends anything.
    void SetNoise(std::vector<std::uint8_t> noise) { noise_ = std::move(noise); }

    // Opens the pty and points linkPath at its slave; serves on a thread.
    bool Start(const std::string& linkPath);
    void Stop();

    // Pulls the cable: closes the radio's side, so that the writer's port
    // fails. Call it from the script only (it runs on the peer's thread).
    void HangUp();

    // First bytes of every frame received, in order (a run of syncs or of
    // blocks counts once), and the block numbers received.
    std::vector<std::uint8_t> Commands() const;
    std::vector<int> Blocks() const;
    std::vector<std::vector<std::uint8_t>> Frames() const;
    bool EndBlockSeen() const;
    std::vector<std::uint8_t> Flash() const;

private:
    void serve();
    std::size_t frameLength(const std::vector<std::uint8_t>& pending) const;
    std::vector<std::uint8_t> goodAnswer(const std::vector<std::uint8_t>& frame);
    void handle(const std::vector<std::uint8_t>& frame);

    int master_ = -1;
    int slave_ = -1;
    std::string linkPath_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    Script script_;
    std::vector<std::uint8_t> noise_;

    mutable std::mutex mutex_;
    std::vector<std::vector<std::uint8_t>> frames_;
    std::vector<std::uint8_t> commands_;
    std::vector<int> blocks_;
    std::vector<std::uint8_t> flash_ = std::vector<std::uint8_t>(0x80000, 0xFF);
    bool endBlockSeen_ = false;
};

}  // namespace ktrb::test
