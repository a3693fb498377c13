// The batch runner: simulated radios side by side (on ptys through the real
// driver on POSIX systems, on cables in memory on Windows), each writer with
// the face its factory made, told its own result; one radio's trouble stays
// its own.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "support/Firmware.h"
#include "support/RecordingUi.h"
#include "support/ScratchDir.h"
#include "writer/BatchWrite.h"

namespace ktrb {
namespace {

// Counts the chunks a writer's line carried.
struct ChunkCount : ByteTrace {
    void OnSent(const std::uint8_t*, std::size_t, std::uint32_t) override { ++sent; }
    void OnReceived(const std::uint8_t*, std::size_t, std::uint32_t) override { ++received; }
    std::atomic<long> sent{0};
    std::atomic<long> received{0};
};

TEST(RunBatch, EachWriterHasItsOwnFaceAndResult)
{
    test::ScratchDir dir;
    const test::Firmware fw = test::MakeFirmware(128 * 6 + 5);
    std::atomic<bool> interrupted{false};
    WriteSettings settings;
    settings.file = dir.Write("fw.mot", fw.text);
    settings.interrupted = &interrupted;

    const std::vector<std::string> faults{"", "nak-block=2", ""};
    std::vector<std::unique_ptr<PortWriter>> writers;
    for (std::size_t i = 0; i < faults.size(); ++i) {
        writers.push_back(std::make_unique<PortWriter>(SimulatedTarget(static_cast<int>(i) + 1, faults[i]), settings));
        std::string error;
        ASSERT_TRUE(writers.back()->Prepare("", error)) << error;
    }

    // What each face saw, noted as it is told its result (the batch owns the faces).
    struct Seen {
        RadioOutcome outcome;
        std::size_t failures;
    };
    std::vector<std::unique_ptr<ChunkCount>> lines;
    std::vector<std::string> made;  // the labels of the writers whose faces were made, in order
    std::mutex mutex;
    std::map<std::size_t, Seen> ended;
    const RadioFaceFactory factory = [&](const PortWriter& writer, std::size_t index) {
        made.push_back(writer.Target().label);
        auto ui = std::make_unique<test::RecordingUi>();
        const test::RecordingUi* face = ui.get();
        lines.push_back(std::make_unique<ChunkCount>());
        return RadioFace{std::move(ui), lines.back().get(), [&, index, face](const RadioResult& result) {
                             std::lock_guard lock(mutex);
                             ended[index] = Seen{result.outcome, face->failures.size()};
                         }};
    };

    ImageFile image;
    {
        ProgramState scratch;
        image = ReadImageFile(settings.file, scratch);
    }
    const std::vector<RadioResult> results = RunBatch(writers, factory, *image.image);

    EXPECT_EQ(made, (std::vector<std::string>{"sim1", "sim2", "sim3"}));
    ASSERT_EQ(results.size(), 3u);
    const RadioOutcome expected[] = {RadioOutcome::Written, RadioOutcome::Failed, RadioOutcome::Written};
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i].port, "sim" + std::to_string(i + 1));
        EXPECT_EQ(results[i].outcome, expected[i]) << results[i].port << ": " << results[i].reason;
        EXPECT_EQ(results[i].memoryMatches, expected[i] == RadioOutcome::Written) << results[i].port;
        // Each face saw its own write and was told its own result: the
        // refused block only on the second.
        ASSERT_EQ(ended.count(i), 1u) << results[i].port;
        EXPECT_EQ(ended[i].outcome, expected[i]) << results[i].port;
        EXPECT_EQ(ended[i].failures, i == 1 ? 1u : 0u) << results[i].port;
        EXPECT_GT(lines[i]->sent, 0);
        EXPECT_GT(lines[i]->received, 0);
    }
    EXPECT_EQ(results[1].step, "ProgramImage");
    EXPECT_EQ(results[1].blocksAcknowledged, 2);
}

}  // namespace
}  // namespace ktrb
