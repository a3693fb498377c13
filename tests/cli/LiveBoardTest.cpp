// The board of live lines: what a terminal shows after many threads have
// written to it at once, and plain lines that never mix.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "cli/LiveBoard.h"

namespace ktrb::cli {
namespace {

using Clock = std::chrono::steady_clock;

// A terminal that follows what the board writes: text, CR, LF and the ANSI
// sequences cursor up (ESC [ n A), clear to the end of the line (ESC [ K)
// and of the screen (ESC [ J). Anything else, or a character beyond the
// last column (a line that would wrap), is a fault.
class Screen {
public:
    explicit Screen(std::size_t columns) : columns_(columns) {}

    void Feed(const std::string& bytes)
    {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (c == '\r') {
                column_ = 0;
            } else if (c == '\n') {
                ++row_;
                column_ = 0;
            } else if (c == '\x1b') {
                ASSERT_LT(i + 2, bytes.size());
                ASSERT_EQ(bytes[++i], '[');
                std::size_t count = 0;
                while (std::isdigit(static_cast<unsigned char>(bytes[++i]))) count = count * 10 + (bytes[i] - '0');
                switch (bytes[i]) {
                    case 'A':
                        ASSERT_LE(count, row_) << "up beyond the first line";
                        row_ -= count;
                        break;
                    case 'K': Line().resize(std::min(Line().size(), column_)); break;
                    case 'J':
                        Line().resize(std::min(Line().size(), column_));
                        rows_.resize(row_ + 1);
                        break;
                    default: FAIL() << "unknown sequence ending in " << bytes[i];
                }
            } else {
                ASSERT_GE(static_cast<unsigned char>(c), 0x20) << "a control character reached the terminal";
                ASSERT_LT(column_, columns_) << "the line wraps: " << Line();
                if (Line().size() <= column_) Line().resize(column_ + 1, ' ');
                Line()[column_++] = c;
            }
        }
    }
    // The rows written, without the empty one the cursor stands on.
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows = rows_;
        while (!rows.empty() && rows.back().empty()) rows.pop_back();
        return rows;
    }

private:
    std::string& Line()
    {
        if (rows_.size() <= row_) rows_.resize(row_ + 1);
        return rows_[row_];
    }

    std::size_t columns_;
    std::vector<std::string> rows_;
    std::size_t row_ = 0;
    std::size_t column_ = 0;
};

constexpr int kWriters = 4;
constexpr int kBlocks = 3000;
constexpr int kSayEvery = 500;  // a line that stays, every this many blocks

// Each writer thread sends its blocks, says a line now and then, and ends.
void Hammer(LiveBoard& board, const std::vector<std::size_t>& lines)
{
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&board, &lines, w] {
            const std::size_t line = lines[static_cast<std::size_t>(w)];
            board.Update(line, [](LiveBoard::Line& l) {
                l.step = "ProgramImage";
                l.total = kBlocks;
                l.bitRate = 38400;
                l.transferStart = Clock::now();
            });
            for (int b = 1; b <= kBlocks; ++b) {
                board.Update(line, [b](LiveBoard::Line& l) { l.sent = b; });
                if (b % kSayEvery == 0) board.Say(line, "said " + std::to_string(b), b % (2 * kSayEvery) == 0);
            }
            board.Update(line, [w](LiveBoard::Line& l) { l.ended = "written " + std::to_string(w); });
        });
    }
    for (std::thread& t : threads) t.join();
}

TEST(LiveBoard, RedrawsInPlaceWithWholeLinesAboveIt)
{
    constexpr std::size_t kColumns = 60;  // the lines said fit; the board's lines while writing do not
    std::ostringstream out;               // one terminal for both streams
    LiveBoard board(out, out, true, [] { return static_cast<int>(kColumns); });
    std::vector<std::size_t> lines;
    for (int w = 0; w < kWriters; ++w) lines.push_back(board.Add("/dev/a-rather-long-port-name-" + std::to_string(w)));
    board.Start();
    Hammer(board, lines);
    board.Stop();

    Screen screen(kColumns);
    screen.Feed(out.str());
    const std::vector<std::string> rows = screen.Rows();
    const std::size_t said = kWriters * kBlocks / kSayEvery;
    ASSERT_EQ(rows.size(), said + kWriters) << out.str().substr(0, 2000);
    // The lines said stay, each whole and once.
    std::set<std::string> expected;
    for (int w = 0; w < kWriters; ++w) {
        for (int b = kSayEvery; b <= kBlocks; b += kSayEvery) {
            expected.insert("/dev/a-rather-long-port-name-" + std::to_string(w) + ": said " + std::to_string(b));
        }
    }
    EXPECT_EQ(std::set<std::string>(rows.begin(), rows.begin() + static_cast<long>(said)), expected);
    // Below them the board, as the writes ended.
    for (int w = 0; w < kWriters; ++w) {
        const std::string row = rows[said + static_cast<std::size_t>(w)];
        EXPECT_EQ(row, "/dev/a-rather-long-port-name-" + std::to_string(w) + "  written " + std::to_string(w));
    }
}

// Live, with the error stream elsewhere (2>file): the lines said as errors
// go there, the others above the board.
TEST(LiveBoard, ErrorLinesGoToTheErrorStream)
{
    std::ostringstream out, err;
    LiveBoard board(out, err, true, [] { return 80; });
    const std::size_t line = board.Add("COM33");
    board.Start();
    board.Say(line, "attempt 1 failed", true);
    board.Say(line, "Now writing...");
    board.Stop();
    EXPECT_EQ(err.str(), "COM33: attempt 1 failed\n");
    EXPECT_NE(out.str().find("COM33: Now writing...\n"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("attempt 1 failed"), std::string::npos) << out.str();
}

TEST(LiveBoard, PlainLinesNeverMix)
{
    std::ostringstream out, err;
    LiveBoard board(out, err, false);
    std::vector<std::size_t> lines;
    for (int w = 0; w < kWriters; ++w) {
        std::string name = "p";  // not "p" + to_string: GCC 12 at -O3 warns falsely there
        name += std::to_string(w);
        lines.push_back(board.Add(name));
    }
    board.Start();
    Hammer(board, lines);
    board.Stop();
    // Only what was said, each line whole; errors on their own stream.
    // "p2: said 1500"
    const auto whole = [](const std::string& l) {
        const std::string digits = l.size() > 9 ? l.substr(9) : "";
        return l.size() > 9 && l[0] == 'p' && l[1] >= '0' && l[1] <= '3' && l.compare(2, 7, ": said ") == 0 &&
               digits.find_first_not_of("0123456789") == std::string::npos;
    };
    for (const std::string& text : {out.str(), err.str()}) {
        std::istringstream in(text);
        int count = 0;
        for (std::string l; std::getline(in, l); ++count) EXPECT_TRUE(whole(l)) << l;
        EXPECT_EQ(count, kWriters * kBlocks / kSayEvery / 2);
    }
}

TEST(LiveBoard, RendersStepBlocksRateAndTimeLeft)
{
    const Clock::time_point now = Clock::now();
    LiveBoard::Line line;
    line.port = "COM33";
    struct Case {
        const char* name;
        std::function<void(LiveBoard::Line&)> state;
        std::string shown;
    };
    const Case cases[] = {
        {"NotBegun", [](LiveBoard::Line&) {}, "COM33    starting"},
        {"Handshake",
         [](LiveBoard::Line& l) {
             l.step = "BootHandshake";
             l.bitRate = 4800;
             l.attempt = 1;
         },
         "COM33    BootHandshake   4800 bit/s"},
        {"Transfer",
         [now](LiveBoard::Line& l) {
             l.step = "ProgramImage";
             l.bitRate = 38400;
             l.total = 300;
             l.sent = 100;
             l.transferStart = now - std::chrono::seconds(10);
         },
         "COM33    ProgramImage    block 100 of 300  38400 bit/s  0:20 left"},
        {"SecondAttempt",
         [](LiveBoard::Line& l) {
             l.step = "Exchange40";
             l.attempt = 2;
             l.attempts = 3;
         },
         "COM33    Exchange40      (attempt 2 of 3)"},
        {"Ended",
         [](LiveBoard::Line& l) {
             l.step = "ProgramImage";
             l.ended = "written, the sums match (2:27)";
         },
         "COM33    written, the sums match (2:27)"},
        {"ControlCharactersShowEscaped", [](LiveBoard::Line& l) { l.ended = "a\x1b[2Jb\n"; }, "COM33    a\\x1B[2Jb\\n"},
    };
    for (const Case& c : cases) {
        LiveBoard::Line l = line;
        c.state(l);
        EXPECT_EQ(LiveBoard::Render(l, 7, now), c.shown) << c.name;
    }
}

}  // namespace
}  // namespace ktrb::cli
