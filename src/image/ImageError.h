#pragma once

#include <stdexcept>
#include <string>

namespace ktrb {

// A firmware file that cannot be read: the file cannot be opened or read, a
// field is not a hexadecimal number, a record reaches outside the image, or
// the file has no S0 line. what() names the file and, where there is one, the line.
class ImageError : public std::runtime_error {
public:
    ImageError(std::string fileName, long line, const std::string& message);
    const std::string& FileName() const { return fileName_; }
    long Line() const { return line_; }  // 1-based; 0 when the fault is not on a line

private:
    std::string fileName_;
    long line_;
};

}  // namespace ktrb
