#include "image/ImageError.h"

namespace ktrb {

namespace {

// "file:12: message", or "file: message" when the fault is not on a line.
std::string Composed(const std::string& fileName, long line, const std::string& message)
{
    return line > 0 ? fileName + ":" + std::to_string(line) + ": " + message : fileName + ": " + message;
}

}  // namespace

ImageError::ImageError(std::string fileName, long line, const std::string& message)
    : std::runtime_error(Composed(fileName, line, message)), fileName_(std::move(fileName)), line_(line)
{
}

}  // namespace ktrb
