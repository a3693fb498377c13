/*
 * Shows one status line per port while several writers run. Writer threads change lines and say
 * things under one mutex. In live mode, a painter thread started by Start redraws every kRedrawMs:
 * it moves the cursor up over the drawn_ lines it last wrote and writes them again. Say puts
 * lasting text at the top of the same frame, so that text scrolls up while the board stays below
 * it. Lines are added before Start. Stop, also called by the destructor, wakes the painter and
 * joins it after its last paint.
 */
#include "cli/LiveBoard.h"

#include <algorithm>

#include "cli/Printable.h"
#include "cli/TerminalWriteUi.h"

namespace ktrb::cli {

namespace {

constexpr const char* kEscape = "\x1b[";  // begins an ANSI control sequence
constexpr const char* kClearToEndOfLine = "\x1b[K";
constexpr const char* kClearToEndOfScreen = "\x1b[J";

// Pads with spaces up to width; a longer text is kept whole.
std::string Padded(std::string text, std::size_t width)
{
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

// Each '\n' ends a line, and a trailing '\r' is dropped so CRLF text splits the same way. "a\nb\n"
// gives "a", "b" and a last "" line.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = text.find('\n', begin);
        std::string line = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        if (end == std::string::npos) return lines;
        begin = end + 1;
    }
}

}  // namespace

LiveBoard::LiveBoard(std::ostream& out, std::ostream& err, bool live, Columns columns)
    : out_(out), err_(err), live_(live), columns_(std::move(columns))
{
}

LiveBoard::~LiveBoard() { Stop(); }

std::size_t LiveBoard::Add(const std::string& port)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Line line;
    line.port = Printable(port);
    // The widest port name sets portWidth_, so every line's step column starts in the same place.
    portWidth_ = std::max(portWidth_, line.port.size());
    lines_.push_back(std::move(line));
    return lines_.size() - 1;
}

std::string LiveBoard::Render(const Line& line, std::size_t portWidth, std::chrono::steady_clock::time_point now)
{
    std::string text = Padded(line.port, portWidth) + "  ";
    if (!line.ended.empty()) return Printable(text + line.ended);
    if (line.step.empty()) return text + "starting";
    text += Padded(line.step, kStepWidth);
    // The block count and time left appear only in ProgramImage, once the transfer knows its
    // total.
    const bool transfer = line.step == "ProgramImage" && line.total > 0;
    if (transfer) {
        text += "  block " + std::to_string(line.sent) + " of " + std::to_string(line.total);
    }
    if (line.bitRate > 0) text += "  " + std::to_string(line.bitRate) + " bit/s";
    if (transfer && line.sent > 0) {
        const double elapsed = std::chrono::duration<double>(now - line.transferStart).count();
        // Time left is the average time per block so far times the blocks still to send. For
        // example, 100 blocks sent in 20 s out of 400 gives 0.2 × 300 = 60 s. The sent > 0 test
        // keeps this from dividing by zero.
        text += "  " + TerminalWriteUi::Clock(elapsed / line.sent * (line.total - line.sent)) + " left";
    }
    // The attempt is shown only from the second attempt on.
    if (line.attempt > 1) {
        text += "  (attempt " + std::to_string(line.attempt) + " of " + std::to_string(line.attempts) + ")";
    }
    return Printable(text);
}

// Cut to the width, so that no line wraps and the cursor counts stay true;
// a UTF-8 sequence is not cut in two.
std::string LiveBoard::Fitted(std::string text, std::size_t columns) const
{
    // The length is counted in bytes. A text of 100 bytes on 80 columns keeps 79 bytes, so it
    // stops short of the last column, then steps back over UTF-8 continuation bytes (10xxxxxx).
    if (text.size() < columns) return text;
    std::size_t keep = columns - 1;
    while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
    text.resize(keep);
    return text;
}

void LiveBoard::PaintLocked(const std::string& above, bool error)
{
    std::string frame;
    // "ESC[nA" moves the cursor up by drawn_ lines, the number the last frame wrote.
    if (drawn_ > 0) frame += kEscape + std::to_string(drawn_) + "A";  // up to the board's first line
    // Only lasting text above the board clears to the end of the screen: that text shifts the
    // board down, and the old lines below must go. Without it, each line's own
    // clear-to-end-of-line is enough.
    if (!above.empty()) frame += std::string("\r") + kClearToEndOfScreen;
    if (error) {
        // Where the board was, on the error stream (the same terminal, or
        // not: then the board is drawn again below nothing).
        out_ << frame << std::flush;
        err_ << above << std::flush;
        frame.clear();
    } else {
        frame += above;
    }
    // A width of 0 or 1 falls back to kDefaultColumns.
    const int reported = columns_ ? columns_() : 0;
    const std::size_t columns = static_cast<std::size_t>(reported > 1 ? reported : kDefaultColumns);
    const auto now = std::chrono::steady_clock::now();
    for (const Line& line : lines_) {
        // The leading '\r' and the trailing clear-to-end-of-line make a shorter new line erase the
        // longer old one.
        frame += '\r' + Fitted(Render(line, portWidth_, now), columns) + kClearToEndOfLine + '\n';
    }
    drawn_ = lines_.size();
    out_ << frame << std::flush;
}

void LiveBoard::Say(std::size_t line, const std::string& text, bool error)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::string said;
    // Every line of the text gets the port prefix, so "a\nb" prints as two lines "PORT: a" and
    // "PORT: b".
    for (const std::string& part : SplitLines(text)) said += Printable(lines_[line].port + ": " + part) + '\n';
    if (live_ && started_) {
        PaintLocked(said, error);
        return;
    }
    // Before Start, or when not live, the text goes straight to its stream and nothing is redrawn.
    std::ostream& stream = error ? err_ : out_;
    stream << said << std::flush;
}

void LiveBoard::Start()
{
    if (!live_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    // A second Start does nothing. The first paint happens here, so the board appears before the
    // first redraw interval has passed.
    if (started_) return;
    started_ = true;
    PaintLocked({});
    painter_ = std::thread([this] { PaintLoop(); });
}

void LiveBoard::PaintLoop()
{
    std::unique_lock<std::mutex> lock(mutex_);
    // wait_for holds the lock while painting and releases it while waiting. It returns false on
    // timeout, which triggers a redraw, and true once stopping_ is set.
    while (!wake_.wait_for(lock, std::chrono::milliseconds(kRedrawMs), [this] { return stopping_; })) {
        PaintLocked({});
    }
    PaintLocked({});  // the lines as they ended, also when Stop came before this thread ran
}

void LiveBoard::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Stop without Start, or a second Stop, returns here, so painter_ is joined once and only
        // when it was started.
        if (!started_ || stopping_) return;
        stopping_ = true;
    }
    wake_.notify_all();
    painter_.join();  // its last round has drawn the lines as they ended
}

}  // namespace ktrb::cli
