#pragma once

#include <atomic>
#include <string>

namespace ktrb::cli {

// The signals that stop a write as its Cancel button does: Ctrl-C (SIGINT)
// and, on POSIX, SIGTERM (timeout, a CI cancel, systemctl stop) and SIGHUP
// (a closed terminal or ssh session). While the object lives each of them
// only notes itself; the write sees the note before its next send and ends
// in order (port closed, lock file and temporary files removed, summary and
// JSON written). A second Ctrl-C ends the program at once, after removing
// the lock files and the files handed to RemoveOnSecondCtrlC. A closed
// output (SIGPIPE) stops nothing: writing to it fails and the text is
// dropped. One object at a time; the previous handling of the three comes
// back with its end, and SIGPIPE stays ignored for the program's exit.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Set by the first of the signals.
    const std::atomic<bool>& Requested() const;
    // The exit code of a write that a signal cancelled: 128 and its number
    // (130 for Ctrl-C, 143 for SIGTERM, 129 for SIGHUP).
    int ExitCode() const;
    // The signal in words, for messages: "Ctrl-C", "SIGTERM", "SIGHUP".
    std::string Name() const;

    // A temporary file that a second Ctrl-C must not leave behind.
    void RemoveOnSecondCtrlC(const std::string& path);
};

}  // namespace ktrb::cli
