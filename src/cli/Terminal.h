#pragma once

#include <atomic>
#include <istream>
#include <ostream>

namespace ktrb::cli {

// True when the stream is the process's standard output or standard error
// and that is a terminal.
bool IsTerminal(const std::ostream& stream);
// The columns of the terminal behind such a stream; 0 when not known.
int TerminalColumns(const std::ostream& stream);
// Makes the terminal behind such a stream follow ANSI cursor movement (a
// Windows console must be told); false when it cannot.
bool EnableCursorMovement(const std::ostream& stream);
// True when the stream is standard output or standard error and nobody
// reads it any more (a pipe whose reader has gone, as after `| head -c1`).
bool ReaderGone(const std::ostream& stream);
// True when the stream is the process's standard input and that is a terminal.
bool IsTerminal(const std::istream& stream);

// What became of a wait for Enter.
enum class EnterWait {
    Pressed,      // a line was entered
    Interrupted,  // `interrupted` became true (Ctrl-C)
    Closed,       // the input ended
};

// Waits for a line on the terminal that is standard input, looking at
// `interrupted` every few milliseconds meanwhile.
EnterWait WaitForEnter(const std::atomic<bool>& interrupted);

}  // namespace ktrb::cli
