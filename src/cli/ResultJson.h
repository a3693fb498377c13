#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "serial/AtomicFile.h"
#include "writer/RadioResult.h"

namespace ktrb::cli {

// What --json tells of one write command.
struct WriteReport {
    std::string file;   // as the user named it
    std::string pcSum;  // eight hex digits; empty when the file could not be read
    std::int32_t blocks = 0;
    int exitCode = 0;
    std::string error;  // why nothing was written (a bad file); empty otherwise
    std::vector<RadioResult> radios;
};

// The JSON document (fields in the README, "Writing several radios").
std::string ResultJson(const WriteReport& report);

// Where --json goes. A regular file (or a new one) is never seen empty or
// half written: the document goes into a temporary file beside it, made
// before anything is sent so that a file that cannot be written stops the
// write, and renamed over it at the end. Anything else that the name leads
// to (a device, a pipe) is written directly at the end and never replaced;
// "-" is the output stream.
class JsonDestination {
public:
    // False with the reason in error when the file cannot be made.
    bool Open(const std::string& path, std::ostream& out, std::string& error);
    bool IsOpen() const { return out_ != nullptr || !direct_.empty() || !file_.TemporaryPath().empty(); }
    // Writes the document and puts it in place; false with the reason in error.
    bool Write(const std::string& document, std::string& error);
    // The temporary file until the document is in place, else "".
    const std::string& TemporaryPath() const { return file_.TemporaryPath(); }

private:
    std::ostream* out_ = nullptr;
    std::string direct_;  // a device or a pipe, written as it is
    AtomicFile file_;
};

}  // namespace ktrb::cli
