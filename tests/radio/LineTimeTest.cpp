// A full write at the emulated line rate, in virtual time: 4096 blocks take
// exactly the time their bytes take on the line, and the protocol's pauses.
#include <gtest/gtest.h>

#include <chrono>

#include "image/SflText.h"
#include "support/CableLine.h"
#include "support/Firmware.h"
#include "support/Timeline.h"
#include "support/WriteRig.h"

namespace ktrb {
namespace {

using namespace std::chrono_literals;

// Ten bits a byte (a start bit, 8 data bits, a stop bit), to the nanosecond.
std::chrono::nanoseconds ByteTime(std::uint32_t rate) { return std::chrono::nanoseconds(10'000'000'000LL / rate); }

TEST(LineTime, AFullImageTakesTheTimeOfItsBytesOnTheLineAndThePauses)
{
    test::WriteRig rig(1.0, std::make_unique<test::CableLine>());
    const test::Firmware fw = test::MakeFirmware(0x80000, 3);
    rig.UseFile("QP318_V0002.SFL", EncipherFileText(fw.text, "QP318_V0002.SFL"));
    sim::SimOptions options;
    options.lineRate = true;
    const std::unique_ptr<sim::Radio> radio = rig.StartRadio(options);
    test::Timeline timeline(rig.line->Time());
    rig.link.SetTrace(&timeline);
    const Clock::TimePoint start = rig.host.Now();
    Clock::TimePoint asked{};
    rig.ui.onAsk = [&](const test::RecordingUi::Box&) { asked = rig.host.Now(); };

    ASSERT_EQ(rig.Run(), WriteOutcome::Written);
    EXPECT_EQ(radio->Report().blocks, 4096);
    EXPECT_TRUE(radio->Flash() == fw.image);

    // Every byte in either direction, at its rate.
    long bytesAt9600 = 0;
    long bytesAt38400 = 0;
    long blocks = 0;
    for (const test::Timeline::Chunk& chunk : timeline.chunks) {
        (chunk.rate == 9600 ? bytesAt9600 : bytesAt38400) += static_cast<long>(chunk.bytes.size());
        blocks += chunk.sent && chunk.bytes.size() == 134 ? 1 : 0;
        EXPECT_TRUE(chunk.rate == 9600 || chunk.rate == 38400) << chunk.rate;
    }
    EXPECT_EQ(blocks, 4096);
    // 0x00, 0x55, 0x27, 0x29 and the three frames at 9600 bit/s; at 38400 the
    // confirmation, 0x40, 0x4F, 0x4D, 0x43, the blocks, the end block, 0x4F
    // and 0x4B, each with its answer.
    EXPECT_EQ(bytesAt9600, (1 + 1) + (1 + 1) + (1 + 5) + (1 + 4) + (7 + 1) + (4 + 1) + (10 + 1));
    EXPECT_EQ(bytesAt38400,
              (1 + 1) + (1 + 1) + (1 + 5) + (1 + 1) + (1 + 1) + 4096 * (134 + 1) + (6 + 1) + (1 + 5) + (1 + 7));

    // The writer reads every answer the moment it has crossed the line. 0x40
    // and its answer cross during the 500 ms pause before the first wait.
    const auto lineTime = bytesAt9600 * ByteTime(9600) + (bytesAt38400 - 2) * ByteTime(38400);
    EXPECT_EQ(asked - start, 10ms + 50ms + 500ms + lineTime);
    EXPECT_EQ(std::chrono::round<std::chrono::seconds>(asked - start), 145s);
}

}  // namespace
}  // namespace ktrb
