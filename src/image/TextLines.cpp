#include "image/TextLines.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "image/ImageError.h"

namespace ktrb {

namespace {

constexpr char kEndOfFile = 0x1A;              // Ctrl-Z: nothing at or after it is read
constexpr std::size_t kReadBlock = 64 * 1024;  // bytes asked of the file at a time

std::string ErrnoText(int error) { return std::generic_category().message(error); }

std::FILE* OpenForReading(const std::string& fileName)
{
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (!file) throw ImageError(fileName, 0, "cannot open the file: " + ErrnoText(errno));
    return file;
}

// A raw line (LF and the CR before it already taken off) without its lone CRs.
std::string_view WithoutLoneCrs(std::string_view raw, std::string& scratch)
{
    if (std::memchr(raw.data(), '\r', raw.size()) == nullptr) return raw;
    scratch.clear();
    for (char c : raw) {
        if (c != '\r') scratch.push_back(c);
    }
    return scratch;
}

}  // namespace

std::string ReadWholeFile(const std::string& fileName)
{
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file(OpenForReading(fileName));

    // The size is only a hint (the file may change, or be no regular file).
    std::error_code ec;
    const auto hint = std::filesystem::file_size(fileName, ec);
    std::string data;
    data.resize(ec ? kReadBlock : static_cast<std::size_t>(hint) + 1);
    std::size_t size = 0;
    for (;;) {
        if (size == data.size()) data.resize(data.size() * 2);
        const std::size_t wanted = data.size() - size;
        const std::size_t got = std::fread(data.data() + size, 1, wanted, file.get());
        size += got;
        if (got < wanted) {  // the end of the file, or an error
            if (std::ferror(file.get())) throw ImageError(fileName, 0, "cannot read the file: " + ErrnoText(errno));
            break;
        }
    }
    data.resize(size);
    return data;
}

LineCursor::LineCursor(std::string_view text) : text_(text)
{
    if (const void* eof = std::memchr(text.data(), kEndOfFile, text.size())) {
        const auto cut = static_cast<std::size_t>(static_cast<const char*>(eof) - text.data());
        text_ = text.substr(0, cut);
        tail_ = text.substr(cut);
    }
}

bool LineCursor::Next(std::string_view& line)
{
    if (pos_ >= text_.size()) return false;
    const std::size_t lf = text_.find('\n', pos_);
    std::string_view raw;
    if (lf == std::string_view::npos) {
        raw = text_.substr(pos_);
        pos_ = text_.size();
        ending_ = {};
    } else {
        raw = text_.substr(pos_, lf - pos_);
        pos_ = lf + 1;
        if (!raw.empty() && raw.back() == '\r') {
            raw.remove_suffix(1);
            ending_ = "\r\n";
        } else {
            ending_ = "\n";
        }
    }
    ++lineNumber_;
    line = WithoutLoneCrs(raw, scratch_);
    return true;
}

FileLineReader::FileLineReader(const std::string& fileName)
    : fileName_(fileName), file_(OpenForReading(fileName)), buffer_(kReadBlock)
{
}

void FileLineReader::Fill()
{
    // Keep the unfinished line, at the front; grow only for a line longer than the buffer.
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
    const std::size_t wanted = buffer_.size() - end_;
    const std::size_t got = std::fread(buffer_.data() + end_, 1, wanted, file_.get());
    if (got < wanted) {  // the end of the file, or an error
        if (std::ferror(file_.get())) throw ImageError(fileName_, 0, "cannot read the file: " + ErrnoText(errno));
        atEnd_ = true;
    }
    if (const void* eof = std::memchr(buffer_.data() + end_, kEndOfFile, got)) {
        end_ = static_cast<std::size_t>(static_cast<const char*>(eof) - buffer_.data());
        atEnd_ = true;
        file_.reset();  // nothing after it is read
        return;
    }
    end_ += got;
}

bool FileLineReader::Next(std::string_view& line)
{
    for (;;) {
        const char* from = buffer_.data() + begin_ + scanned_;
        const std::size_t left = end_ - begin_ - scanned_;
        if (const void* lf = std::memchr(from, '\n', left)) {
            const auto at = static_cast<std::size_t>(static_cast<const char*>(lf) - buffer_.data());
            std::string_view raw(buffer_.data() + begin_, at - begin_);
            if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
            begin_ = at + 1;
            scanned_ = 0;
            ++lineNumber_;
            line = WithoutLoneCrs(raw, scratch_);
            return true;
        }
        scanned_ = end_ - begin_;
        if (atEnd_) {
            if (begin_ == end_) return false;
            const std::string_view raw(buffer_.data() + begin_, end_ - begin_);  // a last line without a line end
            begin_ = end_;
            scanned_ = 0;
            ++lineNumber_;
            line = WithoutLoneCrs(raw, scratch_);
            return true;
        }
        Fill();
    }
}

}  // namespace ktrb
