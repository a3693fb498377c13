// ktrb583-cli write to several radios at once, in-process, against
// simulated and scripted radios on ptys: each radio's outcome, the exit
// code and the JSON result; one port's trouble stays its own; Ctrl-C
// reaches every writer; bad usage and a bad file send nothing anywhere.
#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "cli/Cli.h"
#include "cli/JsonReader.h"
#include "cli/RunTool.h"
#include "serial/TCRsDrv.h"
#include "sim/posix/SimulatedRadio.h"
#include "support/FakeSysfs.h"
#include "support/Firmware.h"
#include "support/ScriptedPeer.h"
#include "support/posix/PtyLine.h"

namespace ktrb::cli {
namespace {

namespace fake = ktrb::test;  // scratch folders, environment, sysfs trees
using Bytes = std::vector<std::uint8_t>;
using test::Json;

// Substring test used for every message check, so an expected text only has to appear somewhere in
// the output.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Formats a sum as eight zero-padded upper-case hex digits, the form the JSON uses for pcSum and
// radioSum; for example, 0x1234 gives "00001234".
std::string Hex(std::uint32_t sum)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(sum));
    return text;
}

// On text that is not JSON, records a non-fatal failure showing the text and returns an empty
// Json, so the remaining checks still run and fail on their own.
Json ParsedJson(const std::string& text)
{
    std::optional<Json> json = Json::Parse(text);
    if (!json) {
        ADD_FAILURE() << "not valid JSON:\n" << text;
        return {};
    }
    return *json;
}

// Binary mode keeps line endings as written; a file that cannot be opened gives an empty string.
std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each test gets a scratch folder holding fw.mot, and starts its simulated radios on pty paths
// inside that folder, never on real devices.
class BatchWrite : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 128 * 6 + 5 bytes is six full 128-byte blocks plus a five-byte tail, so the last block
        // is partial.
        fw_ = test::MakeFirmware(128 * 6 + 5);
        file_ = dir_.Write("fw.mot", fw_.text);
    }
    // i only picks the name; a radio answers at Port(i) only if Radio(i), or a test case, started
    // one there.
    std::string Port(int i) const { return dir_.Path().string() + "/ttyUSB" + std::to_string(i); }
    // A simulated radio behind Port(i).
    sim::SimulatedRadio& Radio(int i, sim::SimOptions options = {})
    {
        // started_ keeps every radio alive until the test ends and lets ExpectNoRadioHeardAByte
        // reach them all; because it holds unique_ptrs, the returned references stay valid as more
        // radios are added.
        started_.push_back(std::make_unique<sim::SimulatedRadio>(std::move(options)));
        std::string error;
        // EXPECT rather than ASSERT, because this method must still return a reference; a failed
        // start is reported and the test goes on.
        EXPECT_TRUE(started_.back()->Start(Port(i), error)) << error;
        return *started_.back();
    }
    // Nothing reached any radio.
    void ExpectNoRadioHeardAByte() const
    {
        // Only radios started through Radio() are checked; a radio created by hand elsewhere is
        // not in started_.
        for (const auto& radio : started_) EXPECT_EQ(radio->Report().bytesReceived, 0);
    }

    test::ScratchDir dir_;
    test::Firmware fw_;
    std::string file_;
    std::vector<std::unique_ptr<sim::SimulatedRadio>> started_;
};

// Three radios, the middle one refuses a block: the other two hold the
// exact image, the failure is told with its reason, in the exit code and
// in the JSON (on standard output; the rest goes to standard error).
TEST_F(BatchWrite, ThreeRadiosOneRefusesABlock)
{
    sim::SimOptions refusing;
    // The radio refuses block 2; without --retries it gets a single attempt, so it ends failed
    // while the other two finish.
    refusing.nakBlock = 2;
    sim::SimulatedRadio& first = Radio(0);
    sim::SimulatedRadio& faulty = Radio(1, refusing);
    sim::SimulatedRadio& third = Radio(2);
    // Three --port options give three radios, reported in the order given; "--json -" puts the
    // document on standard output, so r.out must hold nothing else.
    const Result r = RunTool({"write", file_, "--port", Port(0), "--port", Port(1), "--port", Port(2), "--json", "-"});

    // One failed radio is enough for exit code 4, even though the other two were written.
    EXPECT_EQ(r.code, 4) << r.err;
    EXPECT_TRUE(first.Flash() == fw_.image);
    EXPECT_TRUE(third.Flash() == fw_.image);
    EXPECT_FALSE(faulty.Flash() == fw_.image);
    EXPECT_TRUE(Has(r.err, Port(1) + ": attempt 1 failed in ProgramImage: the radio answered block 2 with 0x15"))
        << r.err;

    const Json json = ParsedJson(r.out);
    EXPECT_EQ(json["file"].text, file_);
    EXPECT_EQ(json["pcSum"].text, Hex(fw_.sum));
    // The block count is lastBlock + 1, because block numbers start at 0.
    EXPECT_EQ(json["blocks"].number, fw_.lastBlock + 1);
    EXPECT_EQ(json["exitCode"].number, 4);
    const Json& radios = json["radios"];
    // ASSERT, because the indexing below assumes three entries in port order.
    ASSERT_EQ(radios.items.size(), 3u);
    for (const int i : {0, 2}) {
        EXPECT_EQ(radios[i]["port"].text, Port(i));
        EXPECT_EQ(radios[i]["outcome"].text, "written");
        EXPECT_EQ(radios[i]["radioSum"].text, Hex(fw_.sum));
        EXPECT_EQ(radios[i]["attempts"].number, 1);
        EXPECT_TRUE(radios[i]["failure"].IsNull());
        EXPECT_GT(radios[i]["seconds"].number, 0);
    }
    EXPECT_EQ(radios[1]["outcome"].text, "failed");
    // A radio that failed reports null for its sum, not an empty string.
    EXPECT_TRUE(radios[1]["radioSum"].IsNull());
    EXPECT_EQ(radios[1]["failure"]["step"].text, "ProgramImage");
    EXPECT_EQ(radios[1]["failure"]["reason"].text, "the radio answered block 2 with 0x15 instead of 0x06");
    // radioCode stays null for a refused block; the ack-error fault in the next test is the case
    // that fills it.
    EXPECT_TRUE(radios[1]["failure"]["radioCode"].IsNull());
}

// --simulate once per radio, each with its own faults; the table and the
// JSON file tell each radio's outcome and whether its memory holds the image.
TEST_F(BatchWrite, SeveralSimulatedRadiosEachWithItsFaults)
{
    const std::string jsonPath = dir_.Path().string() + "/result.json";
    // Each --simulate adds one radio, named sim1, sim2 and sim3 in order. An empty value means no
    // faults, and the "=" form counts the same as a separate value. The JSON goes to a file, so
    // r.out holds the human-readable table.
    const Result r = RunTool({"write", file_, "--simulate", "", "--simulate", "ack-error=0x10:0x21",
                              "--simulate=noise=5", "--json", jsonPath});
    EXPECT_EQ(r.code, 4) << r.err;
    EXPECT_TRUE(Has(r.out, "to 3 radios: sim1, sim2, sim3")) << r.out;
    EXPECT_TRUE(Has(r.out, "sim2  failed")) << r.out;
    EXPECT_TRUE(Has(r.err, "sim2: failed in Exchange10: the radio refused")) << r.err;
    const Json json = ParsedJson(FileText(jsonPath));
    const Json& radios = json["radios"];
    ASSERT_EQ(radios.items.size(), 3u);
    EXPECT_EQ(radios[0]["outcome"].text, "written");
    EXPECT_TRUE(radios[0]["simulated"]["memoryMatches"].boolean);
    EXPECT_EQ(radios[1]["outcome"].text, "failed");
    // The second number in the ack-error value comes back as radioCode, alongside the Exchange10
    // step seen on standard error.
    EXPECT_EQ(radios[1]["failure"]["radioCode"].number, 0x21);
    EXPECT_FALSE(radios[1]["simulated"]["memoryMatches"].boolean);
    EXPECT_EQ(radios[2]["outcome"].text, "written");
    EXPECT_TRUE(radios[2]["simulated"]["memoryMatches"].boolean);
}

// A bad file is found before any port is opened: no radio hears a byte,
// and the JSON says why.
TEST_F(BatchWrite, BadFileSendsNothingAnywhere)
{
    const std::string bad = dir_.Write("bad.mot", "S00600004844521B\nS1130000QQ\n");
    // The radios are started so that their ports exist and could be opened; the test needs them to
    // stay silent.
    Radio(0);
    Radio(1);
    const Result r = RunTool({"write", bad, "--port", Port(0), "--port", Port(1), "--json", "-"});
    // Exit code 2 means the input was rejected before any write began.
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(Has(r.err, "bad.mot:2:")) << r.err;
    const Json json = ParsedJson(r.out);
    EXPECT_EQ(json["exitCode"].number, 2);
    EXPECT_TRUE(Has(json["error"].text, "bad.mot:2:"));
    // The radios list is present but empty, since no port was ever tried.
    EXPECT_TRUE(json["radios"].items.empty());
    ExpectNoRadioHeardAByte();
}

// A port with trouble between two good ones: the others write as if alone.
struct TroubleCase {
    // name is used both for the gtest instance name and for printing the parameter.
    const char* name;
    std::function<void(const std::string& port, std::unique_ptr<TCRsDrv>& holder,
                       std::unique_ptr<sim::SimulatedRadio>& radio)>
        make;  // sets up the trouble at `port`
    // step is the failure step expected in the JSON; advice is expected both in the JSON and on
    // standard error after the port path.
    std::string step;
    std::string advice;
};

// gtest prints a parameter with PrintTo when a case fails; without it, a TroubleCase would be
// printed as raw bytes.
void PrintTo(const TroubleCase& c, std::ostream* os) { *os << c.name; }

class PortTrouble : public BatchWrite, public ::testing::WithParamInterface<TroubleCase> {};

TEST_P(PortTrouble, StaysItsOwn)
{
    sim::SimulatedRadio& first = Radio(0);
    sim::SimulatedRadio& third = Radio(2);
    // Declared in the test body, so whatever make creates outlives RunTool and is released only
    // after the checks.
    std::unique_ptr<TCRsDrv> holder;
    std::unique_ptr<sim::SimulatedRadio> troubled;
    // make runs after the two good radios start and before the tool runs, so the trouble is
    // already in place when the tool opens Port(1).
    GetParam().make(Port(1), holder, troubled);
    const Result r = RunTool({"write", file_, "--port", Port(0), "--port", Port(1), "--port", Port(2), "--json", "-"});

    EXPECT_EQ(r.code, 4) << r.err;
    EXPECT_TRUE(first.Flash() == fw_.image);
    EXPECT_TRUE(third.Flash() == fw_.image);
    const Json json = ParsedJson(r.out);
    const Json& radios = json["radios"];
    ASSERT_EQ(radios.items.size(), 3u);
    EXPECT_EQ(radios[0]["outcome"].text, "written");
    EXPECT_EQ(radios[2]["outcome"].text, "written");
    EXPECT_EQ(radios[1]["outcome"].text, "failed");
    EXPECT_EQ(radios[1]["failure"]["step"].text, GetParam().step);
    EXPECT_TRUE(Has(radios[1]["failure"]["advice"].text, GetParam().advice)) << r.out;
    // On standard error, the advice follows the port path and ": ".
    EXPECT_TRUE(Has(r.err, Port(1) + ": " + GetParam().advice)) << r.err;
}

// For NoSuchPort, make does nothing, so no file exists at Port(1).
INSTANTIATE_TEST_SUITE_P(Cases, PortTrouble,
                         ::testing::Values(TroubleCase{"NoSuchPort", [](const std::string&, auto&, auto&) {},
                                                       "BootHandshake", "There is no such port"},
                                           TroubleCase{"HeldByAnotherProgram",
                                                       [](const std::string& port, std::unique_ptr<TCRsDrv>& holder,
                                                          std::unique_ptr<sim::SimulatedRadio>& radio) {
                                                           // A working radio sits behind the port, so the only
                                                           // trouble is the second opener.
                                                           radio =
                                                               std::make_unique<sim::SimulatedRadio>(sim::SimOptions{});
                                                           std::string error;
                                                           ASSERT_TRUE(radio->Start(port, error)) << error;
                                                           holder = std::make_unique<TCRsDrv>();
                                                           // holder keeps the port open until the test ends, so
                                                           // the tool's own open of it fails; the check expects
                                                           // Open to return 0 for this first opener.
                                                           ASSERT_EQ(holder->Open(port), 0) << holder->LastError;
                                                       },
                                                       "BootHandshake", "Another program holds the port"},
                                           TroubleCase{"CablePulled",
                                                       [](const std::string& port, auto&,
                                                          std::unique_ptr<sim::SimulatedRadio>& radio) {
                                                           sim::SimOptions options;
                                                           // The radio goes away after block 1, so the failure
                                                           // lands in ProgramImage, partway through the image.
                                                           options.unplugAfterBlock = 1;
                                                           radio = std::make_unique<sim::SimulatedRadio>(options);
                                                           std::string error;
                                                           ASSERT_TRUE(radio->Start(port, error)) << error;
                                                       },
                                                       "ProgramImage", "The port went away"}),
                         [](const ::testing::TestParamInfo<TroubleCase>& p) { return std::string(p.param.name); });

// A radio that reports another sum: exit 3, not 0, and the JSON says which.
TEST_F(BatchWrite, ASumThatDiffersExits3)
{
    sim::SimulatedRadio& good = Radio(0);
    // PtyLine makes a pty reachable at Port(1), and ScriptedPeer answers on it by the script below
    // instead of by a simulated radio.
    test::PtyLine line(Port(1));
    test::ScriptedPeer peer;
    peer.SetScript([](const Bytes& frame, int) -> std::optional<Bytes> {
        // Frames whose first byte is not 0x4B get no reply; every other frame gets this same fixed
        // answer, from which the tool is expected to read radioSum 12345678.
        if (frame[0] != 0x4B) return std::nullopt;
        return Bytes{0, 0, 0x12, 0x34, 0x56, 0x78, 0};
    });
    ASSERT_TRUE(peer.Start(line));
    const Result r = RunTool({"write", file_, "--port", Port(0), "--port", Port(1), "--json", "-"});
    // A differing sum exits 3 rather than 4: the write ran, but the sums disagree.
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_TRUE(good.Flash() == fw_.image);
    const Json json = ParsedJson(r.out);
    EXPECT_EQ(json["radios"][0]["outcome"].text, "written");
    EXPECT_EQ(json["radios"][1]["outcome"].text, "sums_differ");
    EXPECT_EQ(json["radios"][1]["radioSum"].text, "12345678");
}

// --retries with several radios: nobody is asked, the next attempt starts at once.
TEST_F(BatchWrite, RetriesAtOnce)
{
    sim::SimOptions once;
    // With these two options, the first attempt is expected to fail on block 1 and a second
    // attempt to succeed, as the attempts count of 2 below shows.
    once.nakBlock = 1;
    once.sessions = 2;
    sim::SimulatedRadio& retried = Radio(0, once);
    sim::SimulatedRadio& other = Radio(1);
    // --retries 1 allows one more attempt for each radio.
    const Result r = RunTool({"write", file_, "--port", Port(0), "--port", Port(1), "--retries", "1", "--json", "-"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(retried.Flash() == fw_.image);
    EXPECT_TRUE(other.Flash() == fw_.image);
    EXPECT_TRUE(Has(r.err, Port(0) + ": Problem on COM port: trying again at once (1 of 1 retries)")) << r.err;
    // With several radios, nothing waits on standard input between attempts.
    EXPECT_FALSE(Has(r.err, "press Enter"));
    const Json json = ParsedJson(r.out);
    EXPECT_EQ(json["radios"][0]["attempts"].number, 2);
    EXPECT_EQ(json["radios"][0]["outcome"].text, "written");
    EXPECT_EQ(json["radios"][1]["attempts"].number, 1);
}

// An output stream that presses Ctrl-C (raises SIGINT in this process) once
// every one of some texts has been written to it.
class CtrlCOnTexts : public std::stringbuf {
public:
    explicit CtrlCOnTexts(std::vector<std::string> texts) : texts_(std::move(texts)) {}

protected:
    // ostream flushes reach sync. str() holds everything written so far, so the texts can arrive
    // in any order and across several flushes; only text that has been flushed is checked.
    int sync() override
    {
        const std::string text = str();
        const bool all = std::all_of(texts_.begin(), texts_.end(),
                                     [&text](const std::string& t) { return text.find(t) != std::string::npos; });
        if (all && !pressed_) {
            pressed_ = true;  // once: a second Ctrl-C would end this process
            ::raise(SIGINT);
        }
        // The base sync still runs, so the buffer behaves as an ordinary stringbuf afterwards.
        return std::stringbuf::sync();
    }

private:
    std::vector<std::string> texts_;
    bool pressed_ = false;
};

// Ctrl-C while two radios take blocks and a third does not answer: every
// writer ends as a single write ends on Cancel, its port closed.
TEST_F(BatchWrite, CtrlCCancelsEveryWriter)
{
    const test::Firmware big = test::MakeFirmware(128 * 100);  // 3.5 s on the line
    const std::string bigFile = dir_.Write("big.mot", big.text);
    sim::SimOptions lineRate;
    // lineRate paces the radio, so the 100-block write lasts long enough for Ctrl-C to land
    // partway through.
    lineRate.lineRate = true;
    sim::SimOptions silent;
    // A silent radio never answers, so Port(1) stays stuck before its first block.
    silent.silent = true;
    Radio(0, lineRate);
    Radio(1, silent);
    Radio(2, lineRate);
    const std::string jsonPath = dir_.Path().string() + "/result.json";

    // Pressed once the two have sent their first block and the third is trying.
    CtrlCOnTexts buffer({Port(0) + ": Sent 1 of", Port(2) + ": Sent 1 of", Port(1) + ": Now writing..."});
    // Only standard output goes through the triggering buffer; text on standard error cannot set
    // off Ctrl-C.
    std::ostream out(&buffer);
    std::ostringstream err;
    std::istringstream in;
    // RunCli is called directly, rather than through RunTool, so the custom output stream can be
    // passed; args[0] is the program name, as in a real argv.
    const std::vector<std::string> args{"ktrb583-cli", "write",  bigFile, "--port", Port(0), "--port",
                                        Port(1),       "--port", Port(2), "--json", jsonPath};
    std::vector<const char*> argv;
    // The c_str() pointers stay valid because args outlives the call.
    for (const std::string& a : args) argv.push_back(a.c_str());
    const int code = RunCli(static_cast<int>(argv.size()), argv.data(), in, out, err);

    // 130 is 128 plus SIGINT's number 2, the usual exit code for an interrupted program.
    EXPECT_EQ(code, 130) << err.str() << buffer.str();
    const Json json = ParsedJson(FileText(jsonPath));
    const Json& results = json["radios"];
    ASSERT_EQ(results.items.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(results[i]["outcome"].text, "cancelled") << i;
    EXPECT_TRUE(Has(results[0]["failure"]["reason"].text, "the radio is not completely written"));
    // The silent radio never took a block, so its reason differs from that of the two radios that
    // were partly written.
    EXPECT_TRUE(Has(results[1]["failure"]["reason"].text, "the write did not finish"));
    EXPECT_TRUE(Has(results[2]["failure"]["reason"].text, "the radio is not completely written"));
    // A cancel is neither reported as a port problem nor retried.
    EXPECT_FALSE(Has(err.str() + buffer.str(), "Problem on COM port"));
    for (int i = 0; i < 3; ++i) {
        // The index matches the port because Radio() was called for 0, 1 and 2 in that order;
        // fewer than 100 blocks means each write stopped early.
        EXPECT_LT(started_[static_cast<std::size_t>(i)]->Report().blocks, 100);
        TCRsDrv probe;  // the port is free again
        // Open returns 0 only if the tool closed the port when it ended.
        EXPECT_EQ(probe.Open(Port(i)), 0) << Port(i) << ": " << probe.LastError << " " << probe.SystemError;
    }
}

// Bad usage: nothing is sent anywhere.
struct UsageCase {
    const char* name;
    // args builds the options placed after "write FILE", from the scratch folder and the firmware
    // path; told is the text expected on standard error.
    std::function<std::vector<std::string>(const std::string& dir, const std::string& file)> args;
    std::string told;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class BatchUsage : public BatchWrite, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(BatchUsage, SendsNothing)
{
    Radio(0);
    Radio(1);
    const std::string link = dir_.Path().string() + "/alias";
    // alias is a symbolic link to Port(0), used by the case that names the same port through it.
    std::filesystem::create_symlink(Port(0), link);
    fake::ScopedEnv devRoot{"KTRB583_DEV_ROOT", dir_.Path().string()};  // COM33 is Port(0)
    // Kept so the test can show the firmware file is untouched, which matters for the case that
    // aims --json at it.
    const std::string before = FileText(file_);
    std::vector<std::string> args{"write", file_};
    for (const std::string& a : GetParam().args(dir_.Path().string(), file_)) args.push_back(a);
    const Result r = RunTool(args);
    // Every usage error exits 2, before any port is opened.
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_TRUE(Has(r.err, GetParam().told)) << r.err;
    EXPECT_EQ(FileText(file_), before);
    ExpectNoRadioHeardAByte();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchUsage,
    ::testing::Values(UsageCase{"ThePortTwice",
                                [](const std::string& d, const std::string&) {
                                    return std::vector<std::string>{"--port", d + "/ttyUSB0", "--port", d + "/ttyUSB0"};
                                },
                                "is named twice"},
                      UsageCase{"ByNumberAndByPath",
                                [](const std::string& d, const std::string&) {
                                    // "33" names COM33, which the dev root maps to ttyUSB0, so the
                                    // third port repeats the second.
                                    return std::vector<std::string>{"--port", d + "/ttyUSB1", "--port",
                                                                    "33",     "--port",       d + "/ttyUSB0"};
                                },
                                "is named twice"},
                      UsageCase{"ThroughASymbolicLink",
                                [](const std::string& d, const std::string&) {
                                    // The link resolves to ttyUSB0, so both options name the same
                                    // port.
                                    return std::vector<std::string>{"--port", d + "/alias", "--port", d + "/ttyUSB0"};
                                },
                                "is named twice"},
                      UsageCase{"ABadNameAmongGoodOnes",
                                [](const std::string& d, const std::string&) {
                                    // "serial" does not fit the COMn form, so the run is refused
                                    // even though the other port is valid.
                                    return std::vector<std::string>{"--port", d + "/ttyUSB0", "--port", "serial"};
                                },
                                "expected COMn"},
                      UsageCase{"PortAndSimulate",
                                [](const std::string& d, const std::string&) {
                                    return std::vector<std::string>{"--port", d + "/ttyUSB0", "--simulate"};
                                },
                                "exclude each other"},
                      UsageCase{"AllCablesAndPort",
                                [](const std::string& d, const std::string&) {
                                    return std::vector<std::string>{"--all-cables", "--port", d + "/ttyUSB0"};
                                },
                                "--all-cables excludes"},
                      UsageCase{"JsonOntoTheFirmwareFile",
                                [](const std::string& d, const std::string& f) {
                                    // Aiming --json at the firmware file is refused, so the file
                                    // keeps its contents.
                                    return std::vector<std::string>{"--port", d + "/ttyUSB0", "--json", f};
                                },
                                "is the firmware file"}),
    [](const ::testing::TestParamInfo<UsageCase>& p) { return std::string(p.param.name); });

// --all-cables: every listed port with a cable kind, and only those.
TEST_F(BatchWrite, AllCablesWritesEveryPortWithACable)
{
    // A separate scratch folder holds the fake sysfs and proc trees, while the ports stay in dir_.
    fake::ScratchDir scratch;
    fake::FakeSysfs sysfs{scratch.Path() / "sys"};
    // A legacy 8250 port with no cable kind; it is expected to be left out.
    sysfs.Legacy8250("ttyS0", "4");
    sysfs.UsbSerial("ttyUSB0", "1-2", "ftdi_sio", "ftdi_sio");
    sysfs.UsbAcm("ttyACM0", "1-1");
    // These variables point the tool's lookups of sysfs, devices and processes at the scratch
    // trees.
    fake::ScopedEnv sysfsEnv{"KTRB583_SYSFS_ROOT", sysfs.Root().string()};
    fake::ScopedEnv devEnv{"KTRB583_DEV_ROOT", dir_.Path().string()};
    fake::ScopedEnv procEnv{"KTRB583_PROC_ROOT", (scratch.Path() / "proc").string()};
    sim::SimulatedRadio& ftdi = Radio(0);  // ttyUSB0, COM33
    // Started by hand, because Radio() only builds ttyUSB names.
    auto acm = std::make_unique<sim::SimulatedRadio>(sim::SimOptions{});
    std::string error;
    ASSERT_TRUE(acm->Start(dir_.Path().string() + "/ttyACM0", error)) << error;

    const Result r = RunTool({"write", file_, "--all-cables", "--json", "-"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(ftdi.Flash() == fw_.image);
    EXPECT_TRUE(acm->Flash() == fw_.image);
    const Json json = ParsedJson(r.out);
    // Two entries, because ttyS0 is not written.
    ASSERT_EQ(json["radios"].items.size(), 2u);
    // port shows the COM name, while device gives the path it stands for.
    EXPECT_EQ(json["radios"][0]["port"].text, "COM33");
    EXPECT_EQ(json["radios"][0]["device"].text, dir_.Path().string() + "/ttyUSB0");
    EXPECT_EQ(json["radios"][1]["port"].text, "COM65");

    // The sysfs root now points at a folder that was never created, so no port is listed.
    fake::ScopedEnv none{"KTRB583_SYSFS_ROOT", (scratch.Path() / "none").string()};
    const Result empty = RunTool({"write", file_, "--all-cables"});
    // Finding no port to write is a failure (exit 4), not a usage error (exit 2).
    EXPECT_EQ(empty.code, 4);
    EXPECT_TRUE(Has(empty.err, "no port with an interface cable")) << empty.err;
}

// One radio with --json: today's output, moved to standard error, and the
// same document as for several.
TEST_F(BatchWrite, OneRadioWithJson)
{
    struct Case {
        const char* faults;
        int code;
        const char* outcome;
        const char* said;  // on standard error
    };
    const Case cases[] = {
        {"", 0, "written", "The sums match."},
        {"nak-block=3", 4, "failed", "attempt 1 failed in ProgramImage"},
    };
    for (const Case& c : cases) {
        // A single --simulate means a single radio, named sim1.
        const Result r = RunTool({"write", file_, "--simulate", c.faults, "--json", "-"});
        EXPECT_EQ(r.code, c.code) << c.faults << r.err;
        EXPECT_TRUE(Has(r.err, c.said)) << r.err;
        // The progress text is still printed, now on standard error.
        EXPECT_TRUE(Has(r.err, "Now writing...")) << r.err;
        const Json json = ParsedJson(r.out);
        ASSERT_EQ(json["radios"].items.size(), 1u);
        EXPECT_EQ(json["radios"][0]["port"].text, "sim1");
        EXPECT_EQ(json["radios"][0]["outcome"].text, c.outcome);
        EXPECT_EQ(json["exitCode"].number, c.code);
    }
}

}  // namespace
}  // namespace ktrb::cli
