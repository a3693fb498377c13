/*
 * Runs a batch write. RunBatch first makes every writer's face on the calling thread, then starts
 * one jthread per writer and waits for them all. WriteOne runs a single writer, turns any
 * exception into a Failed result, and passes the result to the face's ended callback.
 */
#include "writer/BatchWrite.h"

#include <exception>
#include <thread>

namespace ktrb {

namespace {

// One writer's whole run, in its own thread. Nothing may escape a thread.
RadioResult WriteOne(PortWriter& writer, RadioFace& face, const MemoryImage& image)
{
    RadioResult result;
    try {
        writer.Run(*face.ui, face.lineWatcher);
        result = writer.Result(image);
    } catch (const std::exception& e) {
        // An exception loses Result, so only the target's label and device and the exception's
        // text describe the failure.
        result.port = writer.Target().label;
        result.device = writer.Target().device;
        result.outcome = RadioOutcome::Failed;
        result.reason = e.what();
    }
    // Runs on the writer's thread, after both a normal end and a caught exception.
    if (face.ended) face.ended(result);
    return result;
}

}  // namespace

std::vector<RadioResult> RunBatch(const std::vector<std::unique_ptr<PortWriter>>& writers,
                                  const RadioFaceFactory& makeFace, const MemoryImage& image)
{
    std::vector<RadioFace> faces;
    faces.reserve(writers.size());
    for (std::size_t i = 0; i < writers.size(); ++i) faces.push_back(makeFace(*writers[i], i));

    // The results are sized up front, so each thread writes only its own slot and needs no lock.
    std::vector<RadioResult> results(writers.size());
    {
        std::vector<std::jthread> threads;
        threads.reserve(writers.size());
        for (std::size_t i = 0; i < writers.size(); ++i) {
            threads.emplace_back([&, i] { results[i] = WriteOne(*writers[i], faces[i], image); });
        }
    }  // every writer has ended
    return results;
}

}  // namespace ktrb
