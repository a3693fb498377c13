#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "image/ImageFile.h"
#include "radio/WriteUi.h"
#include "serial/Port.h"
#include "writer/PortWriter.h"
#include "writer/RadioResult.h"

namespace ktrb {

// The face of one radio's write in a batch: the WriteUi its write procedure
// talks to, and what else of the write the face wants to see.
struct RadioFace {
    std::unique_ptr<WriteUi> ui;
    ByteTrace* lineWatcher = nullptr;               // sees every chunk on the radio's line; may be nullptr
    std::function<void(const RadioResult&)> ended;  // told the radio's result as its write ends; may be empty
};

// Makes the face of one writer of the batch, the index-th (from 0). Called
// for every writer in order before any starts; the faces are used from the
// writers' threads.
using RadioFaceFactory = std::function<RadioFace(const PortWriter& writer, std::size_t index)>;

// Writes several radios side by side: every writer on a thread of its own,
// all started together, each with a face of its own. One writer's trouble
// stays its own; an interruption (the settings' flag) reaches every one.
// Returns when every writer has ended, with their results in the writers'
// order; `image` is the file's image.
std::vector<RadioResult> RunBatch(const std::vector<std::unique_ptr<PortWriter>>& writers,
                                  const RadioFaceFactory& makeFace, const MemoryImage& image);

}  // namespace ktrb
