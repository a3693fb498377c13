#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ktrb {

// The line rules of a firmware file: a line ends at LF or CR LF (the line end
// is not part of the line), a CR not followed by LF is dropped and the line
// goes on, the byte 0x1A ends the file, a last line without a line end is
// still a line, and lines have no length limit.
//
// Both readers below hand out lines as views into their own buffers; a view
// stays valid until the next call of Next.

// The whole content of a file. Throws ImageError (line 0) when the file
// cannot be opened or read.
std::string ReadWholeFile(const std::string& fileName);

// Lines of a text already in memory.
class LineCursor {
public:
    explicit LineCursor(std::string_view text);

    // The next line; false at the end of the file.
    bool Next(std::string_view& line);

    // 1-based number of the line that Next returned last.
    long LineNumber() const { return lineNumber_; }
    // The line end of that line as it stood: "\n", "\r\n" or "" for a last
    // line without one.
    std::string_view Ending() const { return ending_; }
    // Everything from the 0x1A that ended the file on (empty without one).
    std::string_view Tail() const { return tail_; }

private:
    std::string_view text_;
    std::string_view tail_;
    std::size_t pos_ = 0;
    long lineNumber_ = 0;
    std::string_view ending_;
    std::string scratch_;
};

// Lines of a file, read in blocks as they are taken: memory stays small and
// warm however large the file is. Throws ImageError (line 0) when the file
// cannot be opened or read.
class FileLineReader {
public:
    explicit FileLineReader(const std::string& fileName);

    bool Next(std::string_view& line);
    long LineNumber() const { return lineNumber_; }

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    void Fill();  // reads the next block behind the bytes already there

    std::string fileName_;
    std::unique_ptr<std::FILE, Closer> file_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;    // first byte not yet handed out
    std::size_t end_ = 0;      // one past the last byte read
    std::size_t scanned_ = 0;  // bytes from begin_ on known to hold no LF
    bool atEnd_ = false;       // the file (or a 0x1A) has ended
    long lineNumber_ = 0;
    std::string scratch_;
};

}  // namespace ktrb
