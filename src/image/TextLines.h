#pragma once

#include <string>
#include <string_view>

namespace ktrb {

// The whole content of a file, read in large blocks. Throws ImageError
// (line 0) when the file cannot be opened or read.
std::string ReadWholeFile(const std::string& fileName);

// The line rules of a firmware file: a line ends at LF or CR LF (the line end
// is not part of the line), a CR not followed by LF is dropped and the line
// goes on, the byte 0x1A ends the file, a last line without a line end is
// still a line, and lines have no length limit.
//
// Lines are views into the text, or into a buffer of the cursor when a lone CR
// had to be dropped; a view stays valid until the next call of Next.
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

}  // namespace ktrb
