#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "radio/BootLink.h"
#include "radio/Exchanges.h"
#include "radio/WriteUi.h"

namespace ktrb {

// Reply time-outs (TimerCom intervals) of a write attempt.
constexpr int kHandshakeTimeoutMs = 500;  // the handshake up to ConfirmBitRate
constexpr int kTransferTimeoutMs = 5000;  // Exchange40 onward, every block and the sum read-back

// Places of the two message boxes, from the main window's top-left corner.
constexpr ScreenPoint kOkBoxOffset{250, 150};       // "Ok ?"
constexpr ScreenPoint kProblemBoxOffset{150, 150};  // "Problem on COM port"

// The texts of a write.
extern const char* const kTextNowWriting;           // Label1 during an attempt
extern const char* const kTextCompleted;            // after the sums when an attempt succeeded
extern const char* const kTextOkQuestion;           // the confirmation box
extern const char* const kTextFailed;               // Label1 after a failed attempt
extern const char* const kTextProblemOnPort;        // the error box after a failed attempt
extern const char* const kTextCancelledUnfinished;  // Label1 after a Cancel once blocks had been sent
extern const char* const kTextCancelledUnchecked;   // Label1 after a Cancel once the whole image was taken

// How far programming got.
enum class Programming {
    NotBegun,  // no programming block sent
    Begun,     // blocks sent, not all of them acknowledged with the end block
    Done,      // every block and the end block acknowledged; the sum may not have been read
};

// How a write ended.
enum class WriteOutcome {
    None,                 // not run yet
    Written,              // all steps succeeded and the "Ok ?" box was answered OK
    Stopped,              // Cancel during an attempt: quietly unless programming had begun
    GaveUp,               // Cancel in the "Problem on COM port" box
    FileError,            // the file could not be read before the port was opened
    FileErrorInTransfer,  // the file could not be read again by the transfer; no block sent
};

// What came of one write, over all its attempts: the one account that every
// front end reads.
struct WriteResult {
    WriteOutcome outcome = WriteOutcome::None;
    // Attempts started, also one that ended because the file could not be read.
    int attempts = 0;
    // How far programming got, as the last attempt that sent a block left
    // the radio: an attempt that ends before its first block does not undo
    // what an earlier one wrote. NotBegun when no attempt sent a block.
    Programming programming = Programming::NotBegun;
    // The most programming blocks the radio acknowledged in any one attempt.
    std::int32_t blocksAcknowledged = 0;
    // The last failed attempt (also one that ended quietly), when there was one.
    std::optional<AttemptFailure> lastFailure;
    // Why the file could not be read (FileError, FileErrorInTransfer).
    std::string fileError;

    // The write ended reading the file before any attempt had opened the port.
    bool NothingSent() const { return outcome == WriteOutcome::FileError && attempts <= 1; }
};

// The write procedure: attempts of the whole exchange sequence, with the
// retry and stop paths, over a boot link (which brings the program state
// and the host) and a UI. One object per press of WRITE.
class WriteProcedure {
public:
    WriteProcedure(BootLink& link, WriteUi& ui);

    // Runs the write to its end and tells what came of it.
    WriteResult Run();

private:
    WriteOutcome Attempt();
    std::optional<AttemptFailure> RunSteps();
    void NoteProgramming(Programming reached);
    bool FileReadable();
    bool Cancelled();
    void SetLamp(std::int32_t code);
    void Finish(WriteOutcome outcome);
    AttemptFailure Failure(const std::string& step, std::int32_t result) const;

    BootLink& link_;
    WriteUi& ui_;
    Exchanges exchanges_;
    std::int32_t lamp_ = 0;  // the lamp this write last set, 0 before it set one
    WriteResult result_;
};

// What the WRITE button does: a WriteProcedure run to its end. Always returns 0.
std::int32_t WriteFirmware(BootLink& link, WriteUi& ui);

}  // namespace ktrb
