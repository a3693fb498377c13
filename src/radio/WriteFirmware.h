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

// How far the radio's memory got in the last attempt.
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
    FileError,            // the file could not be read before the port was opened; nothing sent
    FileErrorInTransfer,  // the file could not be read again by the transfer; no block sent
};

// The write procedure: attempts of the whole exchange sequence, with the
// retry and stop paths, over a boot link (which brings the program state
// and the host) and a UI. One object per press of WRITE.
class WriteProcedure {
public:
    WriteProcedure(BootLink& link, WriteUi& ui);

    // Runs the write to its end; always returns 0.
    std::int32_t Run();

    WriteOutcome Outcome() const { return outcome_; }
    int Attempts() const { return attempts_; }
    Programming ProgrammingReached() const { return programming_; }
    // The last failed attempt (also one that ended quietly), when there was one.
    const std::optional<AttemptFailure>& LastFailure() const { return lastFailure_; }
    // The error text of a file that could not be read.
    const std::string& FileErrorText() const { return fileError_; }

private:
    WriteOutcome Attempt();
    std::optional<AttemptFailure> RunSteps();
    bool FileReadable();
    bool Cancelled();
    void SetLamp(std::int32_t code);
    void Finish(WriteOutcome outcome);
    AttemptFailure Failure(const std::string& step, std::int32_t result) const;

    BootLink& link_;
    WriteUi& ui_;
    Exchanges exchanges_;
    WriteOutcome outcome_ = WriteOutcome::None;
    int attempts_ = 0;
    Programming programming_ = Programming::NotBegun;
    std::int32_t lamp_ = 0;  // the lamp this write last set, 0 before it set one
    std::optional<AttemptFailure> lastFailure_;
    std::string fileError_;  // why the file could not be read
};

// What the WRITE button does. Always returns 0.
std::int32_t WriteFirmware(BootLink& link, WriteUi& ui);

}  // namespace ktrb
