#pragma once

#include <atomic>
#include <istream>
#include <ostream>

namespace ktrb::cli {

// True when the stream is the process's standard output and that is a terminal.
bool IsTerminal(const std::ostream& stream);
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
