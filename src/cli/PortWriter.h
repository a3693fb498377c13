#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "cli/LineTrace.h"
#include "cli/PortTarget.h"
#include "cli/RadioResult.h"
#include "cli/WriteSimulation.h"
#include "image/ImageFile.h"
#include "radio/BootLink.h"
#include "radio/WriteFirmware.h"
#include "state/ProgramState.h"

namespace ktrb::cli {

// What every writer of one command line shares.
struct WriteSettings {
    // The firmware file as every writer reads it: an absolute path, so that
    // no writer depends on the working directory.
    std::string file;
    int retries = 0;
    int blocks = 0;                                  // programming blocks of the image, for estimates
    std::optional<IdlePoll> poll;                    // nothing: the default way
    const std::atomic<bool>* interrupted = nullptr;  // Ctrl-C
};

// The one place where the command-line writer makes a boot link.
std::unique_ptr<BootLink> MakeBootLink(ProgramState& state, Host& host, PortFactory ports);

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
    // which a simulated radio's memory is compared with.
    RadioResult Result(const MemoryImage& image) const;

    const PortTarget& Target() const { return target_; }
    WriteOutcome Outcome() const { return outcome_; }
    Programming ProgrammingReached() const { return programming_; }
    // Whether the write ended because of Ctrl-C.
    bool Cancelled() const;
    const ProgramState& State() const { return state_; }

private:
    PortTarget target_;
    const WriteSettings& settings_;
    ProgramState state_;
    std::unique_ptr<WriteSimulation> simulation_;
    std::unique_ptr<LineTrace> trace_;

    WriteOutcome outcome_ = WriteOutcome::None;
    Programming programming_ = Programming::NotBegun;
    int attempts_ = 0;
    std::optional<AttemptFailure> lastFailure_;
    std::string fileError_;
    bool interruptedAtEnd_ = false;
    double seconds_ = 0;
};

}  // namespace ktrb::cli
