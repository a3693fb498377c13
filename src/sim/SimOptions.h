#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ktrb::sim {

// How the simulated radio behaves, and which faults it shows. Each fault
// fires once, at its first chance, so that a second attempt can succeed.
struct SimOptions {
    std::vector<int> syncRates{9600};                               // rates at which the 0x00 sync is answered
    bool silent = false;                                            // never answers anything
    std::optional<std::uint8_t> badE6;                              // answer 0x55 with this byte instead of 0xE6
    std::optional<int> nakBlock;                                    // answer programming block N with 0x15
    std::optional<int> unplugAfterBlock;                            // pull the cable after acknowledging block N
    std::optional<std::pair<std::uint8_t, std::uint8_t>> ackError;  // command byte, error code: answer 0x90 + code
    double slow40Seconds = 0;                                       // delay before acknowledging 0x40
    std::optional<std::uint8_t> loseReply;  // the reply to this command is lost on the line (0x50: the end block's)
    int noise = 0;                          // garbage bytes waiting before the handshake
    bool lineRate = false;                  // emulate 10 bits per byte at the writer's bit rate
    int adapterLatencyMs = 0;  // hand replies over as a USB adapter with this latency timer does; 0: at once
    int sessions = 1;          // attempts served before the radio is done
};

// What the radio saw. Flash, sum, blocks and the transfer time are those of
// the last attempt; commands, rates and faults cover the whole run.
struct SimReport {
    int blocks = 0;                      // programming blocks accepted in the last attempt
    std::vector<std::uint8_t> commands;  // command bytes in order; a run of syncs or of blocks counts once
    std::vector<int> ratesSeen;          // the writer's bit rate at each change, as bytes arrived
    std::vector<int> stopBitsSeen;       // the writer's stop bits alongside each entry of ratesSeen
    std::uint32_t sum = 0;               // 32-bit byte sum of the flash
    double transferSeconds = 0;          // from the attempt's first byte to its end block
    std::vector<std::string> faultsHit;  // the faults that fired, in order
    bool endBlockSeen = false;           // the last attempt's end block was accepted
    int sessionsServed = 0;              // attempts finished or failed
    int garbledBytes = 0;                // bytes dropped: sent at a rate or framing the radio was not listening at
    long bytesReceived = 0;              // every byte that came down the line, over the whole run

    std::string ToJson() const;
};

}  // namespace ktrb::sim
