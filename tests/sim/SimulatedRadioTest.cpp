// The simulated radio on a real pty, driven by a scripted writer.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "sim/ScriptedWriter.h"
#include "sim/posix/SimulatedRadio.h"

namespace ktrb::sim {
namespace {

using namespace std::chrono_literals;
using testing::Bytes;
using testing::ScriptedWriter;

// Reads that must stay empty wait this long, so a reply arriving later than this would go unseen
// by those checks.
constexpr auto kQuiet = 150ms;  // how long "no answer" is watched for

// Independent of the radio's own sum.
std::uint32_t ByteSum(const Bytes& bytes)
{
    // The total wraps modulo 2^32, but the largest image here, 524288 bytes of 0xFF, sums to
    // 133693440, far below that limit.
    std::uint32_t sum = 0;
    for (const auto byte : bytes) sum += byte;
    return sum;
}

Bytes Pattern(std::uint8_t seed)
{
    // Byte i is seed + 7*i cut to 8 bits; for example, seed 1 gives 1, 8, 15, ..., and index 37
    // gives 1 + 259 = 260, stored as 4.
    Bytes data(128);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(seed + i * 7);
    return data;
}

class SimulatedRadioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the trailing XXXXXX in place, so the string must be writable and end in
        // those six characters; each test gets its own directory and link path.
        std::string pattern = (std::filesystem::temp_directory_path() / "ktrb-sim-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // The radio puts a symbolic link to its pty slave here. The writer always opens this name,
        // so it reaches a replacement slave after an unplug through the same path.
        link_ = (std::filesystem::path(dir_) / "ttyUSB0").string();
    }
    void TearDown() override
    {
        // The writer's port is closed and the radio destroyed, which removes its link, before the
        // whole directory is deleted.
        writer_.Close();
        radio_.reset();
        std::filesystem::remove_all(dir_);
    }

    // Any radio already held is replaced; Start's error text is streamed into the failure message.
    void StartRadio(SimOptions options = {})
    {
        radio_ = std::make_unique<SimulatedRadio>(std::move(options));
        std::string error;
        ASSERT_TRUE(radio_->Start(link_, error)) << error;
    }

    // Sync at 9600, the handshake, the inquiries and the three frames.
    void Select()
    {
        // 9600 is the rate the default options answer sync at, as ratesSeen in the good exchange
        // shows.
        ASSERT_TRUE(writer_.Open(link_, B9600));
        ASSERT_EQ(writer_.Exchange({0x00}, 1), Bytes{0x00});
        ASSERT_EQ(writer_.Exchange({0x55}, 1), Bytes{0xE6});
        // The size is asserted before indexing, so a short reply fails the test instead of reading
        // past the vector.
        const Bytes inquiry27 = writer_.Exchange({0x27}, 5);
        ASSERT_EQ(inquiry27.size(), 5u);
        ASSERT_EQ(inquiry27[3], 0x80);
        const Bytes inquiry29 = writer_.Exchange({0x29}, 4);
        ASSERT_EQ(inquiry29.size(), 4u);
        ASSERT_EQ(inquiry29[2], 0x00);
        // The three frames must arrive in this order, each acknowledged; FrameTest shows 0x11
        // before 0x10 is refused.
        ASSERT_EQ(writer_.Exchange(testing::kFrame10, 1), Bytes{0x06});
        ASSERT_EQ(writer_.Exchange(testing::kFrame11, 1), Bytes{0x06});
        ASSERT_EQ(writer_.Exchange(testing::kFrame3F, 1), Bytes{0x06});
    }

    // Everything up to the first programming block.
    void ReadyToProgram()
    {
        // An ASSERT inside Select only returns from Select, so this wrapper is what stops the
        // caller after a failed step.
        ASSERT_NO_FATAL_FAILURE(Select());
        // After the frames the radio listens only at 38400 (NewRateIsConfirmedOnlyAt38400), so the
        // port is reopened before 0x06 confirms the rate.
        ASSERT_TRUE(writer_.Reopen(link_, B38400));
        ASSERT_EQ(writer_.Exchange({0x06}, 1), Bytes{0x06});
        ASSERT_EQ(writer_.Exchange({0x40}, 1), Bytes{0x06});
        const Bytes status = writer_.Exchange({0x4F}, 5);
        ASSERT_EQ(status.size(), 5u);
        ASSERT_EQ(status[3], 0x00);
        // 0x4D and then 0x43 complete the selection; without 0x43 a block is refused, as
        // BlocksBeforeProgrammingIsSelectedAreRefused checks.
        ASSERT_EQ(writer_.Exchange({0x4D}, 1), Bytes{0x06});
        ASSERT_EQ(writer_.Exchange({0x43}, 1), Bytes{0x06});
    }

    // The end block, the status inquiry and the sum read-back; returns the radio's sum.
    std::uint32_t FinishAndReadSum()
    {
        // EXPECT rather than ASSERT, because gtest's ASSERT macros need a void function; a wrong
        // reply is recorded and the read-back still runs.
        EXPECT_EQ(writer_.Exchange(testing::kEndBlock, 1), Bytes{0x06});
        const Bytes status = writer_.Exchange({0x4F}, 5);
        EXPECT_EQ(status.size(), 5u);
        const Bytes sum = writer_.Exchange({0x4B}, 7);
        // A short reply adds a failure and returns 0 rather than indexing bytes that are not
        // there.
        if (sum.size() != 7) {
            ADD_FAILURE() << "0x4B answered with " << sum.size() << " bytes";
            return 0;
        }
        // Bytes 2 to 5 hold the sum, most significant first; for example, 01 02 03 04 there gives
        // 0x01020304.
        return (std::uint32_t{sum[2]} << 24) | (std::uint32_t{sum[3]} << 16) | (std::uint32_t{sum[4]} << 8) | sum[5];
    }

    // Made by mkdtemp in SetUp and removed with everything in it in TearDown.
    std::string dir_;
    std::string link_;
    // Null until StartRadio; some tests reset it early to check what destruction does.
    std::unique_ptr<SimulatedRadio> radio_;
    // The test's side of the line, opened through link_ at a chosen baud rate.
    ScriptedWriter writer_;
};

TEST_F(SimulatedRadioTest, GoodExchangeProgramsTheFlashAndReportsItsSum)
{
    StartRadio();
    ASSERT_NO_FATAL_FAILURE(ReadyToProgram());
    // The middle block is all 0xFF, the same as erased flash, so it leaves the image unchanged but
    // still counts in report.blocks.
    const Bytes blocks[] = {Pattern(1), Bytes(128, 0xFF), Pattern(200)};
    for (int b = 0; b < 3; ++b) ASSERT_EQ(writer_.Exchange(testing::ProgramBlock(b, blocks[b]), 1), Bytes{0x06}) << b;
    const std::uint32_t chipSum = FinishAndReadSum();

    // The expected image is 512 KiB of 0xFF with block b copied at offset b*128; for example,
    // block 2 covers bytes 256 to 383 and everything from 384 stays erased.
    Bytes expected(512 * 1024, 0xFF);
    for (int b = 0; b < 3; ++b) std::copy(blocks[b].begin(), blocks[b].end(), expected.begin() + b * 128);
    EXPECT_EQ(radio_->Flash(), expected);
    // The sum read back from the radio must equal one computed here from the expected image, not
    // from the radio's own state.
    EXPECT_EQ(chipSum, ByteSum(expected));
    // With default options one attempt is served, after which WaitDone reports the radio done.
    ASSERT_TRUE(radio_->WaitDone(2s)) << "one attempt served";

    const SimReport report = radio_->Report();
    EXPECT_EQ(report.blocks, 3);
    EXPECT_TRUE(report.endBlockSeen);
    EXPECT_EQ(report.sessionsServed, 1);
    EXPECT_EQ(report.sum, chipSum);
    // In this expectation the whole program phase, three blocks and the end block, shows as a
    // single 0x50 entry between 0x43 and the closing 0x4F.
    EXPECT_EQ(report.commands,
              (Bytes{0x00, 0x55, 0x27, 0x29, 0x10, 0x11, 0x3F, 0x06, 0x40, 0x4F, 0x4D, 0x43, 0x50, 0x4F, 0x4B}));
    // The sync rate and then the programming rate, in the order the writer used them.
    EXPECT_EQ(report.ratesSeen, (std::vector<int>{9600, 38400}));
    EXPECT_TRUE(report.faultsHit.empty());
    EXPECT_EQ(report.garbledBytes, 0);
}

TEST_F(SimulatedRadioTest, NakAtBlockFiresOnceAndTheRetryStartsOnFreshFlash)
{
    SimOptions options;
    // The third block (index 2) is answered 0x15, and a second session lets the radio serve the
    // writer's retry.
    options.nakBlock = 2;
    options.sessions = 2;
    StartRadio(options);

    ASSERT_NO_FATAL_FAILURE(ReadyToProgram());
    ASSERT_EQ(writer_.Exchange(testing::ProgramBlock(0, Pattern(1)), 1), Bytes{0x06});
    ASSERT_EQ(writer_.Exchange(testing::ProgramBlock(1, Pattern(2)), 1), Bytes{0x06});
    ASSERT_EQ(writer_.Exchange(testing::ProgramBlock(2, Pattern(3)), 1), Bytes{0x15});
    // A zero timeout only polls: false while an attempt is still to be served.
    EXPECT_FALSE(radio_->WaitDone(0ms)) << "a second attempt is still to be served";

    // The writer's next attempt; this one writes block 0 only.
    ASSERT_NO_FATAL_FAILURE(ReadyToProgram());
    ASSERT_EQ(writer_.Exchange(testing::ProgramBlock(0, Pattern(4)), 1), Bytes{0x06});
    const std::uint32_t chipSum = FinishAndReadSum();

    // The retry's image holds only its own block 0: block 1 from the failed attempt must be gone,
    // so each attempt starts from erased flash.
    Bytes expected(512 * 1024, 0xFF);
    const Bytes block0 = Pattern(4);
    std::copy(block0.begin(), block0.end(), expected.begin());
    EXPECT_EQ(radio_->Flash(), expected) << "block 1 of the failed attempt is gone";
    EXPECT_EQ(chipSum, ByteSum(expected));
    ASSERT_TRUE(radio_->WaitDone(2s));
    const SimReport report = radio_->Report();
    EXPECT_EQ(report.faultsHit, std::vector<std::string>{"nak-block 2"});
    EXPECT_EQ(report.sessionsServed, 2);
    // blocks counts only the last attempt's accepted blocks, 1 here rather than the 2 accepted
    // before the NAK.
    EXPECT_EQ(report.blocks, 1);
}

// ackError, when set, is passed to SimOptions unchanged; acceptedBefore brings the radio to the
// state in which the tested frame is judged.
struct FrameCase {
    const char* name;
    std::optional<std::pair<std::uint8_t, std::uint8_t>> ackError;
    std::vector<Bytes> acceptedBefore;  // frames sent first, each acknowledged
    Bytes frame;
    // The exact reply expected; its size is also the number of bytes Exchange waits for.
    Bytes reply;
};

// Lets gtest print a case by its name instead of dumping its byte vectors.
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class FrameTest : public SimulatedRadioTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FrameTest, FrameGetsItsReply)
{
    const FrameCase& c = GetParam();
    SimOptions options;
    options.ackError = c.ackError;
    StartRadio(options);
    ASSERT_TRUE(writer_.Open(link_, B9600));
    ASSERT_EQ(writer_.Exchange({0x00}, 1), Bytes{0x00});
    ASSERT_EQ(writer_.Exchange({0x55}, 1), Bytes{0xE6});
    // ASSERT here stops a case whose setup frames are not acknowledged, so the final check runs
    // only in the intended state.
    for (const Bytes& frame : c.acceptedBefore) ASSERT_EQ(writer_.Exchange(frame, 1), Bytes{0x06});
    EXPECT_EQ(writer_.Exchange(c.frame, c.reply.size()), c.reply);
}

// Each case changes one thing against the good frames. WrongSumByte is written out raw rather than
// through WithSum so its last byte can differ, and the lambda names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Frames, FrameTest,
    ::testing::Values(
        FrameCase{"OtherDevice", {}, {}, testing::WithSum({0x10, 0x04, 0x35, 0x4E, 0x30, 0x32}), {0x90, 0x21}},
        FrameCase{"WrongSumByte", {}, {}, {0x10, 0x04, 0x35, 0x4E, 0x30, 0x31, 0x09}, {0x90, 0x11}},
        FrameCase{"ShortLength", {}, {}, testing::WithSum({0x10, 0x03, 0x35, 0x4E, 0x30}), {0x90, 0x21}},
        FrameCase{"OtherClockMode", {}, {testing::kFrame10}, testing::WithSum({0x11, 0x01, 0x01}), {0x90, 0x22}},
        FrameCase{"RateOf9600",
                  {},
                  {testing::kFrame10, testing::kFrame11},
                  testing::WithSum({0x3F, 0x07, 0x00, 0x60, 0x04, 0x56, 0x02, 0x04, 0x02}),
                  {0x90, 0x24}},
        FrameCase{"ClockModeBeforeDevice", {}, {}, testing::kFrame11, {0x90, 0x80}},
        FrameCase{"InjectedError",
                  std::pair<std::uint8_t, std::uint8_t>{0x11, 0x33},
                  {testing::kFrame10},
                  testing::kFrame11,
                  {0x90, 0x33}},
        FrameCase{"CorrectFrame", {}, {testing::kFrame10, testing::kFrame11}, testing::kFrame3F, {0x06}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(SimulatedRadioTest, InjectedErrorCodeZeroLetsTheAttemptGoOn)
{
    SimOptions options;
    options.ackError = std::pair<std::uint8_t, std::uint8_t>{0x10, 0x00};
    StartRadio(options);
    ASSERT_TRUE(writer_.Open(link_, B9600));
    ASSERT_EQ(writer_.Exchange({0x00}, 1), Bytes{0x00});
    ASSERT_EQ(writer_.Exchange({0x55}, 1), Bytes{0xE6});
    // An injected code of 0x00 is still sent as a two-byte error reply, yet the next frame is
    // acknowledged, so the 0x10 frame counts as accepted.
    EXPECT_EQ(writer_.Exchange(testing::kFrame10, 2), (Bytes{0x90, 0x00}));
    EXPECT_EQ(writer_.Exchange(testing::kFrame11, 1), Bytes{0x06}) << "0x10 counts as selected";
}

TEST_F(SimulatedRadioTest, SyncIsAnsweredOnlyAtAcceptedRates)
{
    SimOptions options;
    // Only 4800 answers sync: at 9600 and 2400 nothing comes back within kQuiet, yet every rate
    // tried is recorded in ratesSeen.
    options.syncRates = {4800};
    StartRadio(options);
    ASSERT_TRUE(writer_.Open(link_, B9600));
    EXPECT_TRUE(writer_.Send({0x00}));
    EXPECT_TRUE(writer_.Read(1, kQuiet).empty());
    ASSERT_TRUE(writer_.Reopen(link_, B2400));
    EXPECT_TRUE(writer_.Send({0x00}));
    EXPECT_TRUE(writer_.Read(1, kQuiet).empty());
    ASSERT_TRUE(writer_.Reopen(link_, B4800));
    EXPECT_EQ(writer_.Exchange({0x00}, 1), Bytes{0x00});
    EXPECT_EQ(writer_.Exchange({0x55}, 1), Bytes{0xE6});
    EXPECT_EQ(radio_->Report().ratesSeen, (std::vector<int>{9600, 2400, 4800}));
}

TEST_F(SimulatedRadioTest, NewRateIsConfirmedOnlyAt38400)
{
    StartRadio();
    ASSERT_NO_FATAL_FAILURE(Select());
    ASSERT_TRUE(writer_.Send({0x06}));  // still at 9600: the radio listens at 38400 now
    EXPECT_TRUE(writer_.Read(1, kQuiet).empty());
    ASSERT_TRUE(writer_.Reopen(link_, B38400));
    EXPECT_EQ(writer_.Exchange({0x06}, 1), Bytes{0x06});
    EXPECT_EQ(writer_.Exchange({0x40}, 1), Bytes{0x06});
}

struct BlockCase {
    const char* name;
    std::vector<Bytes> blocks;  // all but the last acknowledged
};

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

class BlockOrderTest : public SimulatedRadioTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(BlockOrderTest, RefusedWithNak)
{
    StartRadio();
    ASSERT_NO_FATAL_FAILURE(ReadyToProgram());
    const auto& blocks = GetParam().blocks;
    // i + 1 < size stops before the last block, the one expected to be refused; every case has at
    // least one block.
    for (std::size_t i = 0; i + 1 < blocks.size(); ++i) ASSERT_EQ(writer_.Exchange(blocks[i], 1), Bytes{0x06});
    EXPECT_EQ(writer_.Exchange(blocks.back(), 1), Bytes{0x15});
}

Bytes WithBadSum(Bytes block)
{
    // Flips bit 0 of the last byte, so 0x37 would become 0x36; the bad-sum cases rely on the radio
    // checking that byte.
    block.back() ^= 0x01;
    return block;
}

// Each case is an order or a sum the radio must refuse with 0x15 once programming is selected.
INSTANTIATE_TEST_SUITE_P(
    Blocks, BlockOrderTest,
    ::testing::Values(
        BlockCase{"SkipsBlockZero", {testing::ProgramBlock(1, Pattern(1))}},
        BlockCase{"BadSum", {WithBadSum(testing::ProgramBlock(0, Pattern(1)))}},
        BlockCase{"Repeated", {testing::ProgramBlock(0, Pattern(1)), testing::ProgramBlock(0, Pattern(1))}},
        BlockCase{"EndBlockWithBadSum", {testing::ProgramBlock(0, Pattern(1)), WithBadSum(testing::kEndBlock)}},
        BlockCase{"AfterEndBlock", {testing::kEndBlock, testing::ProgramBlock(0, Pattern(1))}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(SimulatedRadioTest, BlocksBeforeProgrammingIsSelectedAreRefused)
{
    StartRadio();
    ASSERT_NO_FATAL_FAILURE(Select());
    // The sequence stops after 0x40, skipping 0x4F, 0x4D and 0x43, so programming was never
    // selected.
    ASSERT_TRUE(writer_.Reopen(link_, B38400));
    ASSERT_EQ(writer_.Exchange({0x06}, 1), Bytes{0x06});
    ASSERT_EQ(writer_.Exchange({0x40}, 1), Bytes{0x06});
    EXPECT_EQ(writer_.Exchange(testing::ProgramBlock(0, Pattern(1)), 1), Bytes{0x15}) << "no 0x43 yet";
}

TEST_F(SimulatedRadioTest, UnplugKillsThePortAndTheNextAttemptFindsANewOne)
{
    SimOptions options;
    // The cable is pulled right after block 0 is acknowledged, and a second session gives the
    // retry a new pty.
    options.unplugAfterBlock = 0;
    options.sessions = 2;
    StartRadio(options);
    ASSERT_NO_FATAL_FAILURE(ReadyToProgram());
    // Kept so the replacement pty can be told apart after the unplug.
    const std::string firstSlave = radio_->SlavePath();
    ASSERT_EQ(writer_.Exchange(testing::ProgramBlock(0, Pattern(1)), 1), Bytes{0x06})
        << "acknowledged before the cable goes";

    // The old port is dead: a write fails or a read sees the hang-up.
    const bool sent = writer_.Send(testing::ProgramBlock(1, Pattern(2)));
    // Send may already fail on the dead port; only when it succeeds must the read come back empty
    // with the hang-up reported.
    if (sent) {
        EXPECT_TRUE(writer_.Read(1, 2s).empty());
        EXPECT_TRUE(writer_.HungUp());
    }
    EXPECT_NE(radio_->SlavePath(), firstSlave);
    // The link now points at the new slave, so the next Open through link_ reaches the second
    // session.
    EXPECT_EQ(std::filesystem::read_symlink(link_).string(), radio_->SlavePath());

    ASSERT_NO_FATAL_FAILURE(ReadyToProgram());
    ASSERT_EQ(writer_.Exchange(testing::ProgramBlock(0, Pattern(1)), 1), Bytes{0x06});
    ASSERT_EQ(writer_.Exchange(testing::ProgramBlock(1, Pattern(2)), 1), Bytes{0x06}) << "unplug fired only once";
    // The sum is not checked here; the call finishes the attempt so WaitDone can return.
    FinishAndReadSum();
    ASSERT_TRUE(radio_->WaitDone(2s));
    EXPECT_EQ(radio_->Report().faultsHit, std::vector<std::string>{"unplug-after-block 0"});
}

TEST_F(SimulatedRadioTest, LastUnplugRemovesTheLink)
{
    SimOptions options;
    options.unplugAfterBlock = 0;
    StartRadio(options);
    ASSERT_NO_FATAL_FAILURE(ReadyToProgram());
    ASSERT_EQ(writer_.Exchange(testing::ProgramBlock(0, Pattern(1)), 1), Bytes{0x06});
    // With a single session the unplug ends the radio, so WaitDone returns without any end block.
    ASSERT_TRUE(radio_->WaitDone(2s));
    EXPECT_FALSE(std::filesystem::is_symlink(link_)) << "no dangling link to a pty number that may be reused";
}

TEST_F(SimulatedRadioTest, WrongHandshakeReplyFiresOnce)
{
    SimOptions options;
    options.badE6 = 0x12;
    options.sessions = 2;
    StartRadio(options);
    ASSERT_TRUE(writer_.Open(link_, B9600));
    ASSERT_EQ(writer_.Exchange({0x00}, 1), Bytes{0x00});
    // The wrong reply is given in the first session only and ends it (sessionsServed 1); the
    // second session answers 0xE6.
    EXPECT_EQ(writer_.Exchange({0x55}, 1), Bytes{0x12});
    EXPECT_EQ(radio_->Report().sessionsServed, 1);
    ASSERT_EQ(writer_.Exchange({0x00}, 1), Bytes{0x00});
    EXPECT_EQ(writer_.Exchange({0x55}, 1), Bytes{0xE6});
}

TEST_F(SimulatedRadioTest, SilentRadioAnswersNothing)
{
    SimOptions options;
    options.silent = true;
    StartRadio(options);
    ASSERT_TRUE(writer_.Open(link_, B9600));
    // Even the whole sync and handshake sequence gets no byte back within kQuiet.
    ASSERT_TRUE(writer_.Send({0x00, 0x00, 0x55}));
    EXPECT_TRUE(writer_.Read(1, kQuiet).empty());
}

TEST_F(SimulatedRadioTest, SlowAcknowledgeOf40ComesLate)
{
    SimOptions options;
    // 0.4 s is longer than kQuiet (150 ms), so the first read sees nothing, and well inside the 3
    // s allowed for the second.
    options.slow40Seconds = 0.4;
    StartRadio(options);
    ASSERT_NO_FATAL_FAILURE(Select());
    ASSERT_TRUE(writer_.Reopen(link_, B38400));
    ASSERT_EQ(writer_.Exchange({0x06}, 1), Bytes{0x06});
    ASSERT_TRUE(writer_.Send({0x40}));
    EXPECT_TRUE(writer_.Read(1, kQuiet).empty());
    EXPECT_EQ(writer_.Read(1, 3s), Bytes{0x06});
}

TEST_F(SimulatedRadioTest, InjectedErrorOn40)
{
    SimOptions options;
    options.ackError = std::pair<std::uint8_t, std::uint8_t>{0x40, 0x51};
    StartRadio(options);
    ASSERT_NO_FATAL_FAILURE(Select());
    ASSERT_TRUE(writer_.Reopen(link_, B38400));
    ASSERT_EQ(writer_.Exchange({0x06}, 1), Bytes{0x06});
    // The error reply is two bytes, so Exchange waits for both.
    EXPECT_EQ(writer_.Exchange({0x40}, 2), (Bytes{0x90, 0x51}));
}

TEST_F(SimulatedRadioTest, NoiseWaitsForTheWriterBeforeTheHandshake)
{
    SimOptions options;
    options.noise = 5;
    StartRadio(options);
    // Opened without purge so the noise bytes are still there to be read.
    ASSERT_TRUE(writer_.Open(link_, B9600, /*purge=*/false));
    const Bytes noise = writer_.Read(5, 1s);
    ASSERT_EQ(noise.size(), 5u);
    // No noise byte may equal a reply the writer waits for, or it could be taken for an answer.
    for (const auto byte : noise) EXPECT_TRUE(byte != 0x00 && byte != 0x06 && byte != 0xE6) << int{byte};
    EXPECT_EQ(writer_.Exchange({0x00}, 1), Bytes{0x00}) << "the radio is not disturbed by it";
}

TEST_F(SimulatedRadioTest, RequestStopEndsAnIdleRadio)
{
    StartRadio();
    EXPECT_FALSE(radio_->WaitDone(0ms));
    // Stops a radio that no writer ever opened, within the 2 s wait.
    radio_->RequestStop();
    EXPECT_TRUE(radio_->WaitDone(2s));
}

TEST_F(SimulatedRadioTest, LinkIsRemovedWhenTheRadioGoes)
{
    StartRadio();
    ASSERT_TRUE(std::filesystem::is_symlink(link_));
    // Destroying the radio alone removes the link, with no RequestStop or WaitDone first.
    radio_.reset();
    EXPECT_FALSE(std::filesystem::is_symlink(link_));
}

TEST_F(SimulatedRadioTest, ExistingFileAtTheLinkPathIsNotReplaced)
{
    {
        // The temporary ofstream writes and closes within this block, leaving a regular file where
        // the link would go.
        std::ofstream(link_) << "keep";
    }
    // A local radio is enough, since Start is expected to fail and the fixture's radio_ stays
    // null.
    SimulatedRadio radio{SimOptions{}};
    std::string error;
    EXPECT_FALSE(radio.Start(link_, error));
    EXPECT_NE(error.find("not a symbolic link"), std::string::npos) << error;
    // The regular file is left in place; no link replaces it.
    EXPECT_FALSE(std::filesystem::is_symlink(link_));
}

// A lower bound only: the emulated line cannot be faster than 10 bits per byte.
TEST_F(SimulatedRadioTest, LineRateEmulationTakesTheLineTime)
{
    SimOptions options;
    options.lineRate = true;
    StartRadio(options);
    ASSERT_NO_FATAL_FAILURE(ReadyToProgram());
    constexpr int kBlocks = 4;
    for (int b = 0; b < kBlocks; ++b) ASSERT_EQ(writer_.Exchange(testing::ProgramBlock(b, Pattern(1)), 1), Bytes{0x06});
    FinishAndReadSum();
    // Each block is counted as 134 bytes of 10 bits at 38400 bit/s: 4 * 134 * 10 / 38400 ≈ 0.1396
    // s, the least transferSeconds may report.
    const double lineSeconds = kBlocks * 134 * 10 / 38400.0;
    EXPECT_GE(radio_->Report().transferSeconds, lineSeconds);
}

}  // namespace
}  // namespace ktrb::sim
