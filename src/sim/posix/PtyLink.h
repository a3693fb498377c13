#pragma once

#include <memory>
#include <string>

#include "sim/BootProgram.h"

namespace ktrb::sim {

// A file descriptor that closes itself.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd();
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return fd_; }
    int Release();
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// One pseudo-terminal pair: the master is the radio's end of the cable. The
// radio keeps a descriptor of its own on the slave, so that the writer's
// close and re-open at each bit-rate switch does not hang up the line.
class PtyLink {
public:
    PtyLink() = default;  // closed; use Create
    static std::unique_ptr<PtyLink> Create(std::string& error);

    int Master() const { return master_.Get(); }
    const std::string& SlavePath() const { return slavePath_; }
    // The writer's line settings: tcgetattr on the master returns the slave's.
    LineSettings ReadLine() const;
    // Bytes the radio sent that the writer has not read yet.
    int PendingForWriter() const;
    // Writes without waiting; returns the bytes written, -1 on failure.
    long WriteSome(const std::uint8_t* bytes, std::size_t count) const;

private:
    UniqueFd master_;
    UniqueFd ownSlave_;
    std::string slavePath_;
};

// Points linkPath at target, replacing an earlier link atomically. Refuses to
// replace anything that is not a symbolic link.
bool PointLink(const std::string& linkPath, const std::string& target, std::string& error);
// Removes linkPath if it is a symbolic link to target.
void RemoveLinkTo(const std::string& linkPath, const std::string& target);

// The bit rate of a termios speed code; 0 for one this table does not know.
int BitsPerSecond(unsigned speedCode);

}  // namespace ktrb::sim
