#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "image/ImageFile.h"
#include "radio/BootLink.h"
#include "radio/WriteFirmware.h"
#include "sim/WriteSimulation.h"
#include "state/ProgramState.h"
#include "writer/LineTrace.h"
#include "writer/PortTarget.h"
#include "writer/RadioResult.h"

namespace ktrb {

// What every writer of one command line shares.
struct WriteSettings {
    // The firmware file as every writer reads it: an absolute path, so that
    // no writer depends on the working directory.
    std::string file;
    int retries = 0;
    std::optional<IdlePoll> poll;                    // nothing: the default way
    const std::atomic<bool>* interrupted = nullptr;  // Ctrl-C, or another signal that cancels
    std::function<std::string()> cancelledBy;        // what set it, in words; Ctrl-C when not given
    // Asked once for each real port as the write's first byte goes out (the
    // port is open then): a remark for the face's PortNotice, such as what a
    // slow USB adapter costs; nothing when there is none to make.
    using PortRemark = std::function<std::optional<std::string>(const PortTarget&)>;
    PortRemark remarkOnOpen;
};

// The write to one radio: its own program state, host, boot link and
// driver, and a simulated radio when the target is one. Run it in any one
// thread; writers of one batch share nothing but the settings and the
// Ctrl-C flag.
class PortWriter {
public:
    PortWriter(PortTarget target, const WriteSettings& settings);
    ~PortWriter();
    PortWriter(const PortWriter&) = delete;
    PortWriter& operator=(const PortWriter&) = delete;

    // Starts the simulated radio (for a simulated target) and opens the trace
    // file (when tracePath is not empty); false with the reason in error.
    bool Prepare(const std::string& tracePath, std::string& error);

    // The write procedure to its end, in the calling thread, against this
    // face. `observer` also sees every chunk on the line (may be nullptr).
    void Run(WriteUi& ui, ByteTrace* observer = nullptr);

    // What came of it, once Run has returned; `image` is the file's image,
    // whose sum the radio's is compared with, and a simulated radio's memory.
    RadioResult Result(const MemoryImage& image) const;

    const PortTarget& Target() const { return target_; }
    const ProgramState& State() const { return state_; }

private:
    PortTarget target_;
    const WriteSettings& settings_;
    ProgramState state_;
    std::unique_ptr<sim::WriteSimulation> simulation_;
    std::unique_ptr<LineTrace> trace_;

    WriteResult written_;
    bool interruptedAtEnd_ = false;
    double seconds_ = 0;
};

}  // namespace ktrb
