#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace ktrb::cli {

// What several writers show while they run, one line per port. Live (on a
// terminal that follows ANSI cursor movement): the lines are redrawn in
// place about ten times a second, and lines that stay (failures, retries)
// appear above them. Otherwise: plain lines as things happen, each
// beginning with its port. Every writer thread may call it; one lock keeps
// whole lines together.
class LiveBoard {
public:
    static constexpr int kRedrawMs = 100;          // the live lines' redraw interval
    static constexpr int kDefaultColumns = 80;     // when the terminal does not tell its width
    static constexpr std::size_t kStepWidth = 14;  // the step column, "ConfirmBitRate"

    // What one port's line shows.
    struct Line {
        std::string port;
        std::string step;           // the step in progress, as WriteUi::StepStarted names it
        int attempt = 0;            // the attempt in progress, from 1
        int attempts = 1;           // attempts allowed
        std::int32_t sent = 0;      // blocks sent by the transfer in progress
        std::int32_t total = 0;     // blocks of that transfer; 0 before it knows
        std::uint32_t bitRate = 0;  // the line's bit rate; 0 before the first byte
        std::chrono::steady_clock::time_point transferStart{};
        std::string ended;  // how the write ended; once set, the line shows only this
    };

    using Columns = std::function<int()>;  // the terminal's width now; 0 when not known

    LiveBoard(std::ostream& out, std::ostream& err, bool live, Columns columns = {});
    ~LiveBoard();
    LiveBoard(const LiveBoard&) = delete;
    LiveBoard& operator=(const LiveBoard&) = delete;

    // A line for this port; before Start.
    std::size_t Add(const std::string& port);
    // Changes a line; the next redraw shows it.
    template <class Change>
    void Update(std::size_t line, Change change)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        change(lines_[line]);
    }
    // A line that stays, "PORT: text" (each line of a longer text so): on
    // the error stream when `error`, else on the output stream; live, above
    // the board.
    void Say(std::size_t line, const std::string& text, bool error = false);

    // Draws the board and starts redrawing it (live only).
    void Start();
    // Stops redrawing and draws the lines once more, as they ended.
    void Stop();

    bool Live() const { return live_; }

    // One line as the board shows it (before cutting it to the terminal's width).
    static std::string Render(const Line& line, std::size_t portWidth, std::chrono::steady_clock::time_point now);

private:
    void PaintLoop();
    // Cursor back to the board's first line, the lines above it (on the
    // error stream when `error`), then the board.
    void PaintLocked(const std::string& above, bool error = false);
    std::string Fitted(std::string text, std::size_t columns) const;

    std::ostream& out_;
    std::ostream& err_;
    const bool live_;
    Columns columns_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Line> lines_;
    std::size_t portWidth_ = 0;
    std::size_t drawn_ = 0;  // board lines on the screen above the cursor
    bool started_ = false;
    bool stopping_ = false;
    std::thread painter_;
};

}  // namespace ktrb::cli
