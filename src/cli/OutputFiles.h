#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ktrb::cli {

// The files a write makes: the JSON document and the trace, one trace file
// per port when there are several ("trace.txt" gives "trace-COM33.txt").
// Checked before anything is opened, so that no output destroys an input.
struct OutputFiles {
    std::optional<std::string> json;   // --json as given ("-": standard output); nothing when not asked
    std::optional<std::string> trace;  // --trace as given; nothing when not asked
};

// The trace file of each port (labels as the ports are named), distinct
// even where two names make the same file name; or a usage error in words:
// an empty name, an output that is the firmware file (through "./", a
// symbolic or a hard link too) or the file of another output. Devices and
// pipes may take several outputs (/dev/null, a terminal).
std::string PlanOutputs(const std::string& firmware, const OutputFiles& outputs, const std::vector<std::string>& labels,
                        std::vector<std::string>& traces);

}  // namespace ktrb::cli
