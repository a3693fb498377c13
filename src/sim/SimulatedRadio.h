#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ktrb::sim {

// How the simulated radio behaves, and which faults it shows. Each fault
// fires once, at its first chance, so that a second attempt can succeed.
struct SimOptions {
    std::vector<int> syncRates{9600};              // rates at which the 0x00 sync is answered
    bool silent = false;                           // never answers anything
    std::optional<std::uint8_t> badE6;             // answer 0x55 with this byte instead of 0xE6
    std::optional<int> nakBlock;                   // answer programming block N with 0x15
    std::optional<int> unplugAfterBlock;           // close the master after acknowledging block N
    std::optional<std::pair<std::uint8_t, std::uint8_t>> ackError;  // command byte, error code: answer 0x90 + code
    double slow40Seconds = 0;                      // delay before acknowledging 0x40
    std::optional<std::uint8_t> loseReply;         // the reply to this command is lost on the line (0x50: the end block's)
    int noise = 0;                                 // garbage bytes waiting before the handshake
    bool lineRate = false;                         // emulate 10 bits per byte at the writer's bit rate
    int sessions = 1;                              // attempts served before Run returns / done
};

// What the radio saw. Flash, sum, blocks and the transfer time are those of
// the last attempt; commands, rates and faults cover the whole run.
struct SimReport {
    int blocks = 0;                       // programming blocks accepted in the last attempt
    std::vector<std::uint8_t> commands;   // command bytes in order; a run of syncs or of blocks counts once
    std::vector<int> ratesSeen;           // the writer's bit rate at each change, as bytes arrived
    std::vector<int> stopBitsSeen;        // the writer's stop bits alongside each entry of ratesSeen
    std::uint32_t sum = 0;                // 32-bit byte sum of the flash
    double transferSeconds = 0;           // from the attempt's first byte to its end block
    std::vector<std::string> faultsHit;   // the faults that fired, in order
    bool endBlockSeen = false;            // the last attempt's end block was accepted
    int sessionsServed = 0;               // attempts finished or failed
    int garbledBytes = 0;                 // bytes dropped: sent at a rate or framing the radio was not listening at
    long bytesReceived = 0;               // every byte that came down the line, over the whole run

    std::string ToJson() const;
};

class BootProgram;
class PtyLink;

// A QV-614 boot program behind a pseudo-terminal. The slave side is offered
// to the writer through a symbolic link; the radio's side runs on a thread of
// its own (Start) or in the caller's thread (Open, then Run).
class SimulatedRadio {
public:
    explicit SimulatedRadio(SimOptions options);
    ~SimulatedRadio();  // stops the thread, removes the link
    SimulatedRadio(const SimulatedRadio&) = delete;
    SimulatedRadio& operator=(const SimulatedRadio&) = delete;

    // Opens the pty, points linkPath at its slave and serves on a background thread.
    bool Start(const std::string& linkPath, std::string& error);
    // Opens the pty and points linkPath at its slave; Run then serves.
    bool Open(const std::string& linkPath, std::string& error);
    // Serves in the calling thread until the attempts are served or RequestStop.
    void Run();
    // Safe from a signal handler: sets a flag and writes one byte to a pipe.
    void RequestStop();
    bool WaitDone(std::chrono::milliseconds timeout);

    // The current slave device; it changes when a pulled cable is plugged in again.
    std::string SlavePath() const;
    std::vector<std::uint8_t> Flash() const;  // 512 KiB, copy
    SimReport Report() const;

private:
    bool pause(std::chrono::steady_clock::duration length);
    bool sendReply(const std::vector<std::uint8_t>& reply, int bitsPerSecond, int bitsPerByte,
                   std::chrono::steady_clock::time_point start);
    void drainReplies(std::chrono::milliseconds limit);
    bool unplug();
    void finish();

    SimOptions options_;
    std::unique_ptr<BootProgram> program_;
    std::unique_ptr<PtyLink> pty_;
    std::string linkPath_;
    std::atomic<bool> stopRequested_{false};
    int stopPipe_[2] = {-1, -1};
    std::thread thread_;

    mutable std::mutex mutex_;  // guards program_ and pty_'s paths against the reporting threads
    std::condition_variable doneChanged_;
    bool done_ = false;
};

}  // namespace ktrb::sim
