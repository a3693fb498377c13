// ktrb583-cli write: exit codes, what it prints, and what it tells about a
// failure; in-process against the simulated or a scripted radio, and as a
// process for Ctrl-C.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "cli/Cli.h"
#include "cli/JsonReader.h"
#include "cli/RunTool.h"
#include "cli/TerminalWriteUi.h"
#include "serial/TCRsDrv.h"
#include "sim/posix/SimulatedRadio.h"
#include "support/Firmware.h"
#include "support/ScratchDir.h"
#include "support/ScriptedPeer.h"
#include "support/SentLog.h"
#include "support/WriteRig.h"
#include "support/posix/PtyLine.h"
#include "writer/Interruption.h"
#include "writer/PortHints.h"

// Needed to hand this process's environment to the CLI spawned by the process tests.
extern char** environ;

namespace ktrb::cli {
namespace {

using test::Bytes;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Each test gets a scratch folder, a pty whose device path serves as the port, and a firmware file
// written there; fw_ keeps the image and its sum to compare with what the CLI reports.
class WriteCommand : public testing::Test {
protected:
    void SetUp() override
    {
        // 128 * 5 + 17 bytes: with 128-byte blocks that is five full blocks and a 17-byte
        // remainder, hence the "Sent 6 of 6 blocks" expected below.
        fw_ = test::MakeFirmware(128 * 5 + 17);
        file_ = dir_.Write("QP318_V0003.mot", fw_.text);
    }
    // The path the CLI is given with --port; the simulated radio is started on this same path, the
    // scripted peer on pty_ itself.
    std::string PortPath() const { return pty_.DevicePath(); }

    test::ScratchDir dir_;
    test::PtyLine pty_;
    test::Firmware fw_;
    std::string file_;
};

TEST_F(WriteCommand, SimulatedWriteShowsBothSumsAndChecksTheFlash)
{
    const Result r = RunTool({"write", file_, "--simulate"});
    EXPECT_EQ(r.code, 0) << r.err;
    char sums[96];
    // Both lines carry the image's own sum as eight uppercase hex digits, first as the PC's and
    // then as the CPU's, since the simulated radio reports the same value.
    std::snprintf(sums, sizeof sums, "CHECKSUM\n        %08X (PC)\n        %08X (CPU)\n", fw_.sum, fw_.sum);
    EXPECT_TRUE(Has(r.out, sums)) << r.out;
    EXPECT_TRUE(Has(r.out, "The sums match."));
    EXPECT_TRUE(Has(r.out, "memory equals the image"));
    EXPECT_TRUE(Has(r.out, "Sent 6 of 6 blocks (100%)"));  // not a terminal: plain progress lines
    EXPECT_EQ(r.err, "");
}

// Through a simulated USB adapter whose latency timer holds every reply.
TEST_F(WriteCommand, SimulatedAdapterLatencyOnlySlowsTheWrite)
{
    // Several fault options go in one argument, separated by commas.
    const Result r = RunTool({"write", file_, "--simulate", "adapter-latency=3,noise=5"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "memory equals the image")) << r.out;
    EXPECT_EQ(r.err, "") << "a simulated radio has no adapter to advise on";
}

// One way the write fails: the arguments after the file, the exit code expected, and substrings
// the error stream must contain.
struct FailureCase {
    const char* name;
    std::vector<std::string> extra;
    int code;
    std::vector<std::string> errParts;  // what the error stream must tell
};

// Lets gtest print a case by its name rather than as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class WriteFailure : public WriteCommand, public testing::WithParamInterface<FailureCase> {};

TEST_P(WriteFailure, TellsWhyAndExits)
{
    std::vector<std::string> args{"write", file_};
    args.insert(args.end(), GetParam().extra.begin(), GetParam().extra.end());
    const Result r = RunTool(args);
    EXPECT_EQ(r.code, GetParam().code) << r.err;
    for (const std::string& part : GetParam().errParts) EXPECT_TRUE(Has(r.err, part)) << part << "\n" << r.err;
}

// Exit codes as these cases fix them: 2 for bad arguments or fault values, with nothing sent; 4
// for a failed write or a port that cannot be opened; 0 when one retry recovers. lose-reply takes
// 0x55 or its decimal form 85, and 0x150 is refused because the value must fit in a byte; the
// --simulate=value form works like two arguments.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteFailure,
    testing::Values(
        FailureCase{"NakWithoutRetries",
                    {"--simulate", "nak-block=2"},
                    4,
                    {"attempt 1 failed in ProgramImage", "block 2 with 0x15", "Problem on COM port: giving up"}},
        // Standard input is no terminal here: the steps, then the next attempt at once.
        FailureCase{"NakWithOneRetry",
                    {"--simulate", "nak-block=2", "--retries", "1"},
                    0,
                    {"No acknowledgement from the radio.  Please do the following procedure again.\n1. Disconnect the "
                     "DC cable.\n2. Connect a USB cable.\n3. Connect the DC cable while pressing [TXW] and [SPLIT] "
                     "button.\n",
                     "Problem on COM port: trying again (1 of 1 retries)"}},
        FailureCase{
            "RadioErrorCode", {"--simulate=ack-error=0x10:0x21"}, 4, {"failed in Exchange10 (radio error code 0x21)"}},
        FailureCase{"WrongE6", {"--simulate", "bad-e6=0x12"}, 4, {"BootHandshake", "answered 0x55 with 0x12"}},
        FailureCase{"CablePulled", {"--simulate", "unplug-after-block=1"}, 4, {"ProgramImage", "The port went away"}},
        FailureCase{"LostE6", {"--simulate", "lose-reply=0x55"}, 4, {"attempt 1 failed in BootHandshake"}},
        FailureCase{"LostE6WithOneRetry",
                    {"--simulate", "lose-reply=85", "--retries", "1"},
                    0,
                    {"Problem on COM port: trying again (1 of 1 retries)"}},
        FailureCase{"MissingDevice",
                    {"--port", "/nonexistent/ttyUSB9"},
                    4,
                    {"cannot open /nonexistent/ttyUSB9", "There is no such port"}},
        FailureCase{"UnknownFault", {"--simulate", "nak=3"}, 2, {"unknown fault \"nak=3\""}},
        FailureCase{"BadFaultValue", {"--simulate", "nak-block=x"}, 2, {"bad value in \"nak-block=x\""}},
        FailureCase{
            "LostReplyBeyondAByte", {"--simulate", "lose-reply=0x150"}, 2, {"bad value in \"lose-reply=0x150\""}},
        FailureCase{"PortAndSimulate", {"--port", "COM3", "--simulate"}, 2, {"exclude each other"}},
        FailureCase{"NoPort", {}, 2, {"--port is required"}},
        FailureCase{"BadPort", {"--port", "serial"}, 2, {"expected COMn"}}),
    [](const testing::TestParamInfo<FailureCase>& p) { return std::string(p.param.name); });

TEST_F(WriteCommand, BadFileSendsNothingAndExits2)
{
    const std::string bad = dir_.Write("bad.mot", "S00600004844521B\nS1130000QQ\n");
    sim::SimulatedRadio radio({});
    std::string error;
    // The radio runs on the pty only to show that nothing reaches it.
    ASSERT_TRUE(radio.Start(PortPath(), error)) << error;
    const Result r = RunTool({"write", bad, "--port", PortPath()});
    // Stopped and waited for, up to two seconds, before its report is read.
    radio.RequestStop();
    radio.WaitDone(std::chrono::seconds(2));
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(Has(r.err, "bad.mot")) << r.err;
    EXPECT_TRUE(Has(r.err, "bad.mot:2:")) << r.err;  // the file and the line
    EXPECT_EQ(r.out, "");
    // No command reached the radio: the file is rejected before the port is used.
    EXPECT_TRUE(radio.Report().commands.empty());
}

TEST_F(WriteCommand, PortHeldByAnotherProgram)
{
    sim::SimulatedRadio radio({});
    std::string error;
    ASSERT_TRUE(radio.Start(PortPath(), error)) << error;
    // Holds the port open for the whole run, so the CLI's own open fails with exit 4 and the hint
    // about another program.
    TCRsDrv holder;
    ASSERT_EQ(holder.Open(PortPath()), 0) << holder.LastError;
    const Result r = RunTool({"write", file_, "--port", PortPath()});
    holder.Close();
    EXPECT_EQ(r.code, 4);
    EXPECT_TRUE(Has(r.err, "Another program holds the port")) << r.err;
}

struct SumCase {
    const char* name;
    Bytes answer4B;  // empty: the cable is pulled instead of an answer
    std::string verdict;
};

void PrintTo(const SumCase& c, std::ostream* os) { *os << c.name; }

class WriteSums : public WriteCommand, public testing::WithParamInterface<SumCase> {};

TEST_P(WriteSums, AWrongOrMissingChipSumExits3)
{
    test::ScriptedPeer peer;
    // Only frames starting with 0x4B, the sum command (kSumCommand below), get a scripted reply;
    // returning std::nullopt leaves every other frame to the peer's usual handling, so the image
    // is still programmed.
    peer.SetScript([&peer](const Bytes& frame, int) -> std::optional<Bytes> {
        if (frame[0] != 0x4B) return std::nullopt;
        // An empty answer stands for a pulled cable: the peer hangs up and then returns the empty
        // reply.
        if (GetParam().answer4B.empty()) peer.HangUp();
        return GetParam().answer4B;
    });
    ASSERT_TRUE(peer.Start(pty_));
    const Result r = RunTool({"write", file_, "--port", PortPath()});
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_TRUE(Has(r.out, GetParam().verdict)) << r.out;
    // The flash holds the whole image; exit 3 concerns the sum alone.
    EXPECT_TRUE(peer.Flash() == fw_.image);
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteSums,
                         testing::Values(SumCase{"Differ", {0, 0, 0x12, 0x34, 0x56, 0x78, 0}, "The sums differ"},
                                         SumCase{"NotReported", {}, "did not report its sum"}),
                         [](const testing::TestParamInfo<SumCase>& p) { return std::string(p.param.name); });

TEST_F(WriteCommand, TraceLogsEveryChunkWithTimeAndBitRate)
{
    const std::string trace = (dir_.Path() / "trace.txt").string();
    const Result r = RunTool({"write", file_, "--simulate", "--trace", trace});
    ASSERT_EQ(r.code, 0) << r.err;
    std::ifstream in(trace);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Each line is one chunk: a time, the direction, the bit rate, a byte count, then the bytes in
    // hex; the first chunk goes out at 9600 bit/s, later ones at 38400.
    ASSERT_GT(lines.size(), 20u);
    EXPECT_TRUE(Has(lines[0], " TX  9600 bit/s    1: 00")) << lines[0];
    bool blockZero = false;
    bool endBlock = false;
    bool fastAck = false;
    for (const std::string& line : lines) {
        blockZero = blockZero || Has(line, "TX 38400 bit/s  134: 50 00 00 00 00 ");
        endBlock = endBlock || Has(line, "TX 38400 bit/s    6: 50 FF FF FF FF B4");
        fastAck = fastAck || Has(line, "RX 38400 bit/s    1: 06");
        // Every line begins with a positive time value.
        EXPECT_GT(std::strtod(line.c_str(), nullptr), 0.0) << line;
    }
    EXPECT_TRUE(blockZero && endBlock && fastAck);
}

TEST(PortErrorHint, NamesTheFix)
{
    // The hint comes from the message text or from the errno argument: access denied points at the
    // dialout group, busy or in use at another program, a hang-up at the cable, and any other
    // message gives an empty string.
    EXPECT_TRUE(Has(PortErrorHint("Port Open Error: " + std::string(std::strerror(EACCES)), 0), "dialout"));
    EXPECT_TRUE(Has(PortErrorHint("", EACCES), "dialout"));
    EXPECT_TRUE(Has(PortErrorHint("Port Open Error: " + std::string(std::strerror(EBUSY)), 0), "Another program"));
    EXPECT_TRUE(Has(PortErrorHint("Port Open Error: the port is in use by another program", 0), "Another program"));
    EXPECT_TRUE(Has(PortErrorHint("ReadFile Error (the port has gone away (hang-up))", EIO), "cable"));
    EXPECT_EQ(PortErrorHint("no answer to 0x27 within 500 ms", 0), "");
}

// Retrying in a terminal: after a failed attempt with retries left, the
// window's instructions for restarting the radio; then Enter is awaited
// when someone is there to press it.
TEST(TerminalRetry, ShowsTheStepsAndWaitsForEnterWhenAsked)
{
    struct Case {
        const char* name;
        int retries;
        int presses;               // -1: nobody to ask; else the waits answered Enter before giving up
        bool interrupted;          // Ctrl-C came before the box
        std::vector<int> answers;  // to two "Problem on COM port" boxes
        int waits;                 // Enter awaited
        int instructions;          // times the steps were shown
    };
    // GivesUpAtTheSecond has presses 1, so the first wait answers Enter and the second gives up:
    // OK then Cancel, with two waits. NoTerminal leaves wait empty, so both boxes answer OK with
    // the steps shown and no wait. With no retries left, or Ctrl-C already come, both answer
    // Cancel and nothing is shown.
    const Case cases[] = {
        {"NoTerminal", 2, -1, false, {kResultOk, kResultOk}, 0, 2},
        {"EnterEachTime", 2, 2, false, {kResultOk, kResultOk}, 2, 2},
        {"GivesUpAtTheSecond", 2, 1, false, {kResultOk, kResultCancel}, 2, 2},
        {"NoRetriesLeft", 0, 2, false, {kResultCancel, kResultCancel}, 0, 0},
        {"CtrlCCame", 2, 2, true, {kResultCancel, kResultCancel}, 0, 0},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        const std::atomic<bool> interrupted{c.interrupted};
        int waits = 0;
        TerminalWriteUi::WaitForEnter wait;
        // Counts each call and answers Enter for the first `presses` of them; left empty for -1,
        // so the UI has nobody to ask.
        if (c.presses >= 0) wait = [&] { return ++waits <= c.presses; };
        TerminalWriteUi ui(out, err, false, c.retries, interrupted, wait);
        std::vector<int> answers;
        for (int i = 0; i < 2; ++i) {
            // The same Problem on COM port box twice, as two failed attempts would raise it.
            answers.push_back(ui.AskUserAt(kTextProblemOnPort, kKindError, kButtonsOkCancel, 0, 0));
        }
        EXPECT_EQ(answers, c.answers) << c.name;
        EXPECT_EQ(waits, c.waits) << c.name;
        const std::string text = err.str();
        int shown = 0;
        // Counts how often the first step appears in the error stream.
        for (std::size_t at = text.find("1. Disconnect the DC cable.\n"); at != std::string::npos;
             at = text.find("1. Disconnect the DC cable.\n", at + 1))
            ++shown;
        EXPECT_EQ(shown, c.instructions) << c.name << "\n" << text;
        EXPECT_EQ(Has(text, "press Enter (OK) to try again"), c.waits > 0) << c.name << "\n" << text;
        // Plain lines only, no carriage-return redraws.
        EXPECT_FALSE(Has(text, "\r")) << c.name;
        // All retry text goes to the error stream.
        EXPECT_EQ(out.str(), "") << c.name;
    }
}

// Ctrl-C (the signal, in this process) at moments the radio chooses: the
// exit code and what the user is told say how far the write got.
struct CtrlCCase {
    const char* name;
    std::function<bool(const Bytes& frame)> at;  // the frame whose answer is held back while Ctrl-C comes
    std::string told;
};

void PrintTo(const CtrlCCase& c, std::ostream* os) { *os << c.name; }

class WriteCtrlC : public WriteCommand, public testing::WithParamInterface<CtrlCCase> {};

TEST_P(WriteCtrlC, TellsHowFarTheWriteGotAndExits130)
{
    test::ScriptedPeer peer;
    bool pressed = false;  // once: a second Ctrl-C would end this process
    peer.SetScript([&pressed](const Bytes& frame, int) -> std::optional<Bytes> {
        // Every frame before the chosen one, and every frame after the press, is left to the
        // peer's usual answer.
        if (pressed || !GetParam().at(frame)) return std::nullopt;
        pressed = true;
        ::raise(SIGINT);  // the handler only notes it; the write sees it at its next poll
        // The empty reply holds the answer back, so the write is still waiting when it next polls
        // and sees the flag.
        return Bytes{};
    });
    ASSERT_TRUE(peer.Start(pty_));
    const Result r = RunTool({"write", file_, "--port", PortPath()});
    peer.Stop();
    // 130 is 128 plus SIGINT's number, 2.
    EXPECT_EQ(r.code, 130) << r.err;
    EXPECT_TRUE(Has(r.err, GetParam().told)) << r.err;
    // Ctrl-C ends the write without offering a retry.
    EXPECT_FALSE(Has(r.err, "Problem on COM port")) << r.err;
}

// Three moments: before programming starts, while a block is being programmed, and after the
// blocks but before the radio's sum is read; each gets its own message.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteCtrlC,
    testing::Values(CtrlCCase{"BeforeProgramming", [](const Bytes& f) { return f[0] == 0x43; },
                              "cancelled (Ctrl-C); the write did not finish"},
                    CtrlCCase{"DuringProgramming", [](const Bytes& f) { return f.size() == 134 && f[4] == 0x80; },
                              "the radio is not completely written: write it again"},
                    CtrlCCase{"BeforeTheSumWasRead", [](const Bytes& f) { return f[0] == 0x4B; },
                              "the image was programmed and acknowledged, but the radio's sum was not read"}),
    [](const testing::TestParamInfo<CtrlCCase>& p) { return std::string(p.param.name); });

// Two attempts: the first half writes the radio (block 3 is refused), the
// second ends before its first block. The exit code, the words and the JSON
// tell that the radio holds part of an image, and count both attempts.
struct SecondAttemptCase {
    const char* name;
    bool fileGone;  // the file is removed as block 3 is refused; else Ctrl-C at the second attempt's first 0x00
    int code;
    std::string outcome;
    std::string told;
};

void PrintTo(const SecondAttemptCase& c, std::ostream* os) { *os << c.name; }

class WriteSecondAttempt : public WriteCommand, public testing::WithParamInterface<SecondAttemptCase> {};

TEST_P(WriteSecondAttempt, EndsEarlyAfterAHalfWrite)
{
    const SecondAttemptCase& c = GetParam();
    test::ScriptedPeer peer;
    bool refused = false;
    bool pressed = false;  // once: a second Ctrl-C would end this process
    peer.SetScript([&](const Bytes& frame, int) -> std::optional<Bytes> {
        // refused makes this happen once: only the first frame matching block 3 is refused.
        if (!refused && frame.size() == 134 && frame[3] == 0x01 && frame[4] == 0x80) {  // block 3
            refused = true;
            // Removed before the answer, so the second attempt cannot open the file again.
            if (c.fileGone) std::filesystem::remove(file_);
            // 0x15 is the reply the writer reports as a refused block, as in "block 2 with 0x15"
            // above.
            return Bytes{0x15};
        }
        // In the second attempt, the first frame starting with 0x00 gets no answer and Ctrl-C is
        // raised, holding the reply back as in WriteCtrlC.
        if (refused && !c.fileGone && !pressed && frame[0] == 0x00) {
            pressed = true;
            ::raise(SIGINT);
            return Bytes{};
        }
        return std::nullopt;
    });
    ASSERT_TRUE(peer.Start(pty_));
    // One retry allows two attempts; --json - puts the JSON on standard output, which is why r.out
    // is parsed below.
    const Result r = RunTool({"write", file_, "--port", PortPath(), "--retries", "1", "--json", "-"});
    peer.Stop();
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_TRUE(Has(r.err, c.told)) << r.err;
    const std::optional<test::Json> json = test::Json::Parse(r.out);
    ASSERT_TRUE(json) << r.out;
    const test::Json& radio = (*json)["radios"][0];
    EXPECT_EQ(radio["outcome"].text, c.outcome);
    EXPECT_EQ(radio["attempts"].number, 2);
    // The three blocks acknowledged before the refusal; the second attempt adds none.
    EXPECT_EQ(radio["blocksAcknowledged"].number, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteSecondAttempt,
    testing::Values(SecondAttemptCase{"CtrlCInTheHandshake", false, 130, "cancelled",
                                      "cancelled (Ctrl-C); the radio is not completely written: write it again"},
                    // Not 2: that says nothing was sent.
                    SecondAttemptCase{"FileGone", true, 4, "failed", "QP318_V0003.mot: cannot open the file"}),
    [](const testing::TestParamInfo<SecondAttemptCase>& p) { return std::string(p.param.name); });

// An output stream that presses Ctrl-C (raises SIGINT in this process) as
// soon as a text has been written to it.
class CtrlCOnText : public std::stringbuf {
public:
    // Keeps the text to look for; pressed_ makes the press happen at most once.
    explicit CtrlCOnText(std::string text) : text_(std::move(text)) {}

protected:
    // Runs on each flush of the stream, so the press comes only once the CLI has flushed output
    // containing the text; the search covers everything written so far.
    int sync() override
    {
        if (!pressed_ && str().find(text_) != std::string::npos) {
            pressed_ = true;
            ::raise(SIGINT);
        }
        return std::stringbuf::sync();
    }

private:
    std::string text_;
    bool pressed_ = false;
};

// Ctrl-C once the radio's sum is read and shown: the write has succeeded,
// and that stays so.
TEST_F(WriteCommand, CtrlCAfterSuccessChangesNothing)
{
    // "(CPU)" ends the line with the radio's sum, so the press comes after the sum is read and
    // shown.
    CtrlCOnText buffer("(CPU)");
    std::ostream out(&buffer);
    std::ostringstream err;
    // An empty standard input, for the RunCli overload that takes one.
    std::istringstream in;
    const std::vector<std::string> args{"ktrb583-cli", "write", file_, "--simulate"};
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    const int code = RunCli(static_cast<int>(argv.size()), argv.data(), in, out, err);
    // Still 0, and the match verdict still printed: a Ctrl-C this late does not turn success into
    // a cancel.
    EXPECT_EQ(code, 0) << err.str();
    EXPECT_TRUE(Has(buffer.str(), "The sums match.")) << buffer.str();
    EXPECT_EQ(err.str(), "");
}

// Ctrl-C in each pause and each kind of wait of a write, with the host the
// command-line writer runs (Ctrl-C only sets a flag): nothing is sent after
// it, by the radio's own log, and the write ends at once with the port free.
struct CtrlCPoint {
    const char* name;
    std::function<void(sim::SimOptions&)> radio;
    int inPause;  // press in the first pause of this length; 0: in a wait, when `inWait` says
    std::function<bool(const test::SentLog&)> inWait;
    bool programming;  // the radio has had a block by then
};

void PrintTo(const CtrlCPoint& p, std::ostream* os) { *os << p.name; }

// The one-byte sum command, compared with the last frame sent.
const std::vector<std::uint8_t> kSumCommand{0x4B};

// inPause is the sleep length in milliseconds whose first occurrence presses Ctrl-C (10, 50 or
// 500); with 0, inWait is checked at each dispatch, so SyncAnswerWait presses once exactly one
// byte is out and BlockWait once three blocks are. A silent radio keeps the write in its sync
// tries, and a lost 0x4B reply leaves it waiting on the sum.
const CtrlCPoint kCtrlCPoints[] = {
    {"SyncTryPause", [](auto& o) { o.silent = true; }, 10, {}, false},
    {"SyncAnswerWait", [](auto& o) { o.silent = true; }, 0, [](const test::SentLog& s) { return s.bytes == 1; }, false},
    {"PassSwitchPause", [](auto& o) { o.syncRates = {4800}; }, 50, {}, false},
    {"ConfirmBitRatePause", [](auto&) {}, 50, {}, false},
    {"Exchange40Pause", [](auto&) {}, 500, {}, false},
    {"BlockWait", [](auto& o) { o.lineRate = true; }, 0, [](const test::SentLog& s) { return s.blocks >= 3; }, true},
    {"SumReadBack", [](auto& o) { o.loseReply = 0x4B; }, 0,
     [](const test::SentLog& s) { return s.last == kSumCommand; }, true},
};

class CtrlCInTheWrite : public testing::TestWithParam<CtrlCPoint> {};

TEST_P(CtrlCInTheWrite, NothingIsSentAfterIt)
{
    const CtrlCPoint& point = GetParam();
    test::WriteRig rig(0.2);
    rig.UseFile("fw.mot", test::MakeFirmware(128 * 8).text);
    std::atomic<bool> ctrlC{false};
    // Ties the ctrlC flag to the host and the writer state, so setting it stops the write.
    ConnectInterruption(rig.host.inner, rig.state, ctrlC);
    test::SentLog sent;
    rig.link.SetTrace(&sent);
    // -1 until the press; then the byte count at that moment, which must not grow afterwards.
    long sentAtPress = -1;
    const auto press = [&] {
        // Only the first trigger counts.
        if (sentAtPress >= 0) return;
        sentAtPress = sent.bytes;
        ctrlC = true;
    };
    // Called with each pause's length; the first pause of point.inPause presses.
    rig.host.onSleep = [&](int milliseconds) {
        if (milliseconds == point.inPause) press();
    };
    // Called while the writer waits; presses as soon as the point's wait condition holds.
    rig.host.onDispatch = [&] {
        if (point.inWait && point.inWait(sent)) press();
    };
    sim::SimOptions options;
    point.radio(options);
    const std::unique_ptr<sim::Radio> radio = rig.line->StartRadio(options);
    ASSERT_TRUE(radio);

    EXPECT_EQ(rig.Run(), WriteOutcome::Stopped);
    ASSERT_GE(sentAtPress, 0) << "never pressed";
    // Not one byte went out after the press, and below, the radio's own log heard just as many.
    EXPECT_EQ(sent.bytes, sentAtPress);
    EXPECT_EQ(test::RadioHeard(*radio, sent.bytes), sentAtPress);
    radio->RequestStop();
    radio->WaitDone(std::chrono::seconds(5));
    // After the stop: no message box, the main window usable, no progress window, the lamp failed
    // once a block was sent and ready before, and the port released.
    EXPECT_TRUE(rig.ui.boxes.empty());
    EXPECT_TRUE(rig.ui.mainWindowEnabled);
    EXPECT_FALSE(rig.ui.progressWindowExists);
    EXPECT_EQ(rig.ui.lamps.back(), point.programming ? LampFailed : LampReady);
    EXPECT_TRUE(rig.PortIsFree());
}

INSTANTIATE_TEST_SUITE_P(Points, CtrlCInTheWrite, testing::ValuesIn(kCtrlCPoints),
                         [](const testing::TestParamInfo<CtrlCPoint>& p) { return std::string(p.param.name); });

// Ctrl-C, as the process gets it: the write ends at its next poll, exit 130.
TEST(WriteCommandProcess, CtrlCCancelsWithExit130)
{
    test::ScratchDir dir;
    const std::string file = dir.Write("fw.mot", test::MakeFirmware(256).text);
    const std::string outPath = (dir.Path() / "out.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output truncates the file, and standard error opens it again in append mode, so
    // both streams end up in one file.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, outPath.c_str(), O_WRONLY | O_APPEND, 0600);
    // A silent radio never answers, so the write stays in its handshake until Ctrl-C.
    std::vector<std::string> args{KTRB_CLI_PATH, "write", file, "--simulate", "silent"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, KTRB_CLI_PATH, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Wait until the write has begun (a silent radio keeps it in the handshake).
    for (int i = 0; i < 200; ++i) {
        std::ifstream in(outPath);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (Has(text, "Now writing...")) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Extra time so the signal lands inside the handshake.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto start = std::chrono::steady_clock::now();
    ::kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // WIFEXITED: the CLI catches SIGINT and exits with 130 instead of being killed by it.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));  // not the half-minute give-up
    std::ifstream in(outPath);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(Has(text, "cancelled")) << text;
    // No retry box is offered after a cancel.
    EXPECT_FALSE(Has(text, "Problem on COM port")) << text;
}

// Retrying with someone at the terminal (standard input a pty): the steps,
// then Enter starts the next attempt; Ctrl-C there gives up with 130.
TEST(WriteCommandProcess, EnterAtTheTerminalRetriesAndCtrlCThereGivesUp)
{
    for (const bool enter : {true, false}) {
        test::ScratchDir dir;
        // Three times 256 bytes of firmware; nak-block=1 makes the first attempt fail.
        const std::string file = dir.Write("fw.mot", test::MakeFirmware(256 * 3).text);
        const std::string outPath = (dir.Path() / "out.txt").string();
        // A pseudo-terminal whose secondary side becomes the child's standard input, so the CLI
        // sees someone at a terminal and waits for Enter.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        const std::string terminal = ::ptsname(master);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // O_NOCTTY keeps this from becoming the child's controlling terminal; Ctrl-C is sent with
        // kill below.
        posix_spawn_file_actions_addopen(&actions, 0, terminal.c_str(), O_RDWR | O_NOCTTY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        // Standard error shares standard output's descriptor, so all text lands in one file in
        // order.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        // With one retry, the first attempt's refused block leads to the prompt, and after Enter
        // the second attempt succeeds.
        std::vector<std::string> args{KTRB_CLI_PATH, "write", file, "--simulate", "nak-block=1", "--retries", "1"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, KTRB_CLI_PATH, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);

        const auto output = [&] {
            std::ifstream in(outPath);
            return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        };
        bool asked = false;
        // Waits up to 500 × 20 ms, ten seconds, for the prompt.
        for (int i = 0; i < 500 && !asked; ++i) {
            asked = Has(output(), "press Enter (OK) to try again");
            if (!asked) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(asked) << output();
        if (enter) {
            // A newline on the terminal is the Enter the prompt waits for.
            ASSERT_EQ(::write(master, "\n", 1), 1);
        } else {
            ::kill(pid, SIGINT);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ::close(master);
        ASSERT_TRUE(WIFEXITED(status));
        const std::string text = output();
        // The steps are shown in both runs, before the prompt.
        EXPECT_TRUE(Has(text, "3. Connect the DC cable while pressing [TXW] and [SPLIT] button.\n")) << text;
        if (enter) {
            EXPECT_EQ(WEXITSTATUS(status), 0) << text;
            EXPECT_TRUE(Has(text, "Now writing... (attempt 2 of 2)")) << text;
            EXPECT_TRUE(Has(text, "The sums match.")) << text;
        } else {
            EXPECT_EQ(WEXITSTATUS(status), 130) << text;
            // Ctrl-C at the prompt ends the run before a second attempt starts.
            EXPECT_FALSE(Has(text, "attempt 2 of 2")) << text;
            EXPECT_TRUE(Has(text, "the radio is not completely written")) << text;
        }
    }
}

}  // namespace
}  // namespace ktrb::cli
