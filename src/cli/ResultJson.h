#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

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

// Where --json goes: a file, created before anything is sent so that a
// file that cannot be created stops the write, or the output stream ("-").
class JsonDestination {
public:
    // False with the reason in error when the file cannot be created.
    bool Open(const std::string& path, std::ostream& out, std::string& error);
    bool IsOpen() const { return out_ != nullptr || file_ != nullptr; }
    // Writes the document and closes the file; false with the reason in error.
    bool Write(const std::string& document, std::string& error);

private:
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::string path_;
    std::ostream* out_ = nullptr;
    std::unique_ptr<std::FILE, FileCloser> file_;
};

}  // namespace ktrb::cli
