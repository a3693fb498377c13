#pragma once

#include <memory>
#include <vector>

#include "cli/LiveBoard.h"
#include "cli/PortWriter.h"
#include "cli/RadioResult.h"
#include "image/ImageFile.h"

namespace ktrb::cli {

// Writes several radios side by side: every writer on a thread of its own,
// all started together, each with its line on the board. One writer's
// trouble stays its own; Ctrl-C (the settings' flag) reaches every one.
// Returns when every writer has ended, with their results in the writers'
// order; `image` is the file's image.
std::vector<RadioResult> RunBatch(const std::vector<std::unique_ptr<PortWriter>>& writers, LiveBoard& board,
                                  const WriteSettings& settings, const MemoryImage& image);

}  // namespace ktrb::cli
