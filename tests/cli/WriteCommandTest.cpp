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
#include <fstream>
#include <sstream>
#include <thread>

#include "cli/Cli.h"
#include "cli/RunTool.h"
#include "cli/PortHints.h"
#include "e2e/Firmware.h"
#include "e2e/ScriptedPeer.h"
#include "serial/TCRsDrv.h"
#include "sim/SimulatedRadio.h"

extern char** environ;

namespace ktrb::cli {
namespace {

using Bytes = std::vector<std::uint8_t>;

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class WriteCommand : public testing::Test {
protected:
    void SetUp() override
    {
        fw = test::MakeFirmware(128 * 5 + 17);
        file = dir.Write("QP318_V0003.mot", fw.text);
    }
    std::string PortPath() const { return dir.Path() + "/ttyUSB0"; }

    test::TempDir dir;
    test::Firmware fw;
    std::string file;
};

TEST_F(WriteCommand, SimulatedWriteShowsBothSumsAndChecksTheFlash)
{
    const Result r = RunTool({"write", file, "--simulate"});
    EXPECT_EQ(r.code, 0) << r.err;
    char sums[96];
    std::snprintf(sums, sizeof sums, "CHECKSUM\n        %08X (PC)\n        %08X (CPU)\n", fw.sum, fw.sum);
    EXPECT_TRUE(Has(r.out, sums)) << r.out;
    EXPECT_TRUE(Has(r.out, "The sums match."));
    EXPECT_TRUE(Has(r.out, "memory equals the image"));
    EXPECT_TRUE(Has(r.out, "Sent 6 of 6 blocks (100%)"));  // not a terminal: plain progress lines
    EXPECT_EQ(r.err, "");
}

struct FailureCase {
    const char* name;
    std::vector<std::string> extra;
    int code;
    std::vector<std::string> errParts;  // what the error stream must tell
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class WriteFailure : public WriteCommand, public testing::WithParamInterface<FailureCase> {};

TEST_P(WriteFailure, TellsWhyAndExits)
{
    std::vector<std::string> args{"write", file};
    args.insert(args.end(), GetParam().extra.begin(), GetParam().extra.end());
    const Result r = RunTool(args);
    EXPECT_EQ(r.code, GetParam().code) << r.err;
    for (const std::string& part : GetParam().errParts) EXPECT_TRUE(Has(r.err, part)) << part << "\n" << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteFailure,
    testing::Values(
        FailureCase{"NakWithoutRetries", {"--simulate", "nak-block=2"}, 4,
                    {"attempt 1 failed in ProgramImage", "block 2 with 0x15", "Problem on COM port: giving up"}},
        FailureCase{"NakWithOneRetry", {"--simulate", "nak-block=2", "--retries", "1"}, 0,
                    {"Problem on COM port: trying again (1 of 1 retries)"}},
        FailureCase{"RadioErrorCode", {"--simulate=ack-error=0x10:0x21"}, 4,
                    {"failed in Exchange10 (radio error code 0x21)"}},
        FailureCase{"WrongE6", {"--simulate", "bad-e6=0x12"}, 4, {"BootHandshake", "answered 0x55 with 0x12"}},
        FailureCase{"CablePulled", {"--simulate", "unplug-after-block=1"}, 4,
                    {"ProgramImage", "The port went away"}},
        FailureCase{"LostE6", {"--simulate", "lose-reply=0x55"}, 4, {"attempt 1 failed in BootHandshake"}},
        FailureCase{"LostE6WithOneRetry", {"--simulate", "lose-reply=85", "--retries", "1"}, 0,
                    {"Problem on COM port: trying again (1 of 1 retries)"}},
        FailureCase{"MissingDevice", {"--port", "/nonexistent/ttyUSB9"}, 4,
                    {"cannot open /nonexistent/ttyUSB9", "There is no such port"}},
        FailureCase{"UnknownFault", {"--simulate", "nak=3"}, 2, {"unknown fault \"nak=3\""}},
        FailureCase{"BadFaultValue", {"--simulate", "nak-block=x"}, 2, {"bad value in \"nak-block=x\""}},
        FailureCase{"LostReplyBeyondAByte", {"--simulate", "lose-reply=0x150"}, 2,
                    {"bad value in \"lose-reply=0x150\""}},
        FailureCase{"PortAndSimulate", {"--port", "COM3", "--simulate"}, 2, {"exclude each other"}},
        FailureCase{"NoPort", {}, 2, {"--port is required"}},
        FailureCase{"BadPort", {"--port", "serial"}, 2, {"expected COMn"}}),
    [](const testing::TestParamInfo<FailureCase>& p) { return std::string(p.param.name); });

TEST_F(WriteCommand, BadFileSendsNothingAndExits2)
{
    const std::string bad = dir.Write("bad.mot", "S00600004844521B\nS1130000QQ\n");
    sim::SimulatedRadio radio({});
    std::string error;
    ASSERT_TRUE(radio.Start(PortPath(), error)) << error;
    const Result r = RunTool({"write", bad, "--port", PortPath()});
    radio.RequestStop();
    radio.WaitDone(std::chrono::seconds(2));
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(Has(r.err, "bad.mot")) << r.err;
    EXPECT_TRUE(Has(r.err, "bad.mot:2:")) << r.err;  // the file and the line
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(radio.Report().commands.empty());
}

TEST_F(WriteCommand, PortHeldByAnotherProgram)
{
    sim::SimulatedRadio radio({});
    std::string error;
    ASSERT_TRUE(radio.Start(PortPath(), error)) << error;
    TCRsDrv holder;
    ASSERT_EQ(holder.Open(PortPath()), 0) << holder.LastError;
    const Result r = RunTool({"write", file, "--port", PortPath()});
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
    peer.SetScript([&peer](const Bytes& frame, int) -> std::optional<Bytes> {
        if (frame[0] != 0x4B) return std::nullopt;
        if (GetParam().answer4B.empty()) peer.HangUp();
        return GetParam().answer4B;
    });
    ASSERT_TRUE(peer.Start(PortPath()));
    const Result r = RunTool({"write", file, "--port", PortPath()});
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_TRUE(Has(r.out, GetParam().verdict)) << r.out;
    EXPECT_TRUE(peer.Flash() == fw.image);
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteSums,
                         testing::Values(SumCase{"Differ", {0, 0, 0x12, 0x34, 0x56, 0x78, 0}, "The sums differ"},
                                         SumCase{"NotReported", {}, "did not report its sum"}),
                         [](const testing::TestParamInfo<SumCase>& p) { return std::string(p.param.name); });

TEST_F(WriteCommand, TraceLogsEveryChunkWithTimeAndBitRate)
{
    const std::string trace = dir.Path() + "/trace.txt";
    const Result r = RunTool({"write", file, "--simulate", "--trace", trace});
    ASSERT_EQ(r.code, 0) << r.err;
    std::ifstream in(trace);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_GT(lines.size(), 20u);
    EXPECT_TRUE(Has(lines[0], " TX  9600 bit/s    1: 00")) << lines[0];
    bool blockZero = false;
    bool endBlock = false;
    bool fastAck = false;
    for (const std::string& line : lines) {
        blockZero = blockZero || Has(line, "TX 38400 bit/s  134: 50 00 00 00 00 ");
        endBlock = endBlock || Has(line, "TX 38400 bit/s    6: 50 FF FF FF FF B4");
        fastAck = fastAck || Has(line, "RX 38400 bit/s    1: 06");
        EXPECT_GT(std::strtod(line.c_str(), nullptr), 0.0) << line;
    }
    EXPECT_TRUE(blockZero && endBlock && fastAck);
}

TEST(PortErrorHint, NamesTheFix)
{
    EXPECT_TRUE(Has(PortErrorHint("Port Open Error: " + std::string(std::strerror(EACCES)), 0), "dialout"));
    EXPECT_TRUE(Has(PortErrorHint("", EACCES), "dialout"));
    EXPECT_TRUE(Has(PortErrorHint("Port Open Error: " + std::string(std::strerror(EBUSY)), 0), "Another program"));
    EXPECT_TRUE(Has(PortErrorHint("Port Open Error: the port is in use by another program", 0), "Another program"));
    EXPECT_TRUE(Has(PortErrorHint("ReadFile Error (the port has gone away (hang-up))", EIO), "cable"));
    EXPECT_EQ(PortErrorHint("no answer to 0x27 within 500 ms", 0), "");
}

// Ctrl-C, as the process gets it: the write ends at its next poll, exit 130.
TEST(WriteCommandProcess, CtrlCCancelsWithExit130)
{
    test::TempDir dir;
    const std::string file = dir.Write("fw.mot", test::MakeFirmware(256).text);
    const std::string outPath = dir.Path() + "/out.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, outPath.c_str(), O_WRONLY | O_APPEND, 0600);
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
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto start = std::chrono::steady_clock::now();
    ::kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));  // not the half-minute give-up
    std::ifstream in(outPath);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(Has(text, "cancelled")) << text;
    EXPECT_FALSE(Has(text, "Problem on COM port")) << text;
}

}  // namespace
}  // namespace ktrb::cli
