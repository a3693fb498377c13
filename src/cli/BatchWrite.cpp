/*
 * Runs several port writers at once, one jthread each, each with its own line on a shared
 * LiveBoard. RunBatch adds one line per writer, starts the board, runs WriteOne for every writer
 * in parallel, waits for all of them to join, and then stops the board. WriteOne turns any
 * exception into a Failed result, so every thread yields a result. Results come back in the
 * writers' order, not the order in which they finish.
 */
#include "cli/BatchWrite.h"

#include <exception>
#include <thread>

#include "cli/BoardWriteUi.h"
#include "cli/Printable.h"
#include "cli/SummaryTable.h"

namespace ktrb::cli {

namespace {

// One writer's whole run, in its own thread. Nothing may escape a thread.
RadioResult WriteOne(PortWriter& writer, LiveBoard& board, std::size_t line, const WriteSettings& settings,
                     const MemoryImage& image)
{
    RadioResult result;
    try {
        BoardWriteUi ui(board, line, settings.retries, *settings.interrupted);
        writer.Run(ui, &ui);
        result = writer.Result(image);
    } catch (const std::exception& e) {
        result.port = writer.Target().label;
        result.device = writer.Target().device;
        result.outcome = RadioOutcome::Failed;
        result.reason = e.what();
    }
    const std::string ended = OutcomeText(result);
    board.Update(line, [&ended](LiveBoard::Line& l) { l.ended = ended; });
    // Without a live board, the final outcome is also said as a line of its own, flagged unless it
    // was Written.
    if (!board.Live()) {
        const bool bad = result.outcome != RadioOutcome::Written;
        board.Say(line, Printable(ended), bad);
    }
    return result;
}

}  // namespace

std::vector<RadioResult> RunBatch(const std::vector<std::unique_ptr<PortWriter>>& writers, LiveBoard& board,
                                  const WriteSettings& settings, const MemoryImage& image)
{
    std::vector<std::size_t> lines;
    // lines[i] belongs to writers[i]; all lines exist before Start, so no thread adds to the
    // board.
    for (const auto& writer : writers) lines.push_back(board.Add(writer->Target().label));
    board.Start();

    // Sized up front: each thread writes only its own slot i, and nothing else in the vector
    // changes while they run.
    std::vector<RadioResult> results(writers.size());
    {
        std::vector<std::jthread> threads;
        threads.reserve(writers.size());
        for (std::size_t i = 0; i < writers.size(); ++i) {
            // i is captured by value; the rest by reference, which holds because the jthreads join
            // before this scope ends.
            threads.emplace_back([&, i] { results[i] = WriteOne(*writers[i], board, lines[i], settings, image); });
        }
    }  // every writer has ended
    board.Stop();
    return results;
}

}  // namespace ktrb::cli
