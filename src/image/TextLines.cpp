#include "image/TextLines.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "image/ImageFile.h"

namespace ktrb {

namespace {

constexpr char kEndOfFile = 0x1A;                 // Ctrl-Z: nothing at or after it is read
constexpr std::size_t kReadBlock = 1u << 20;      // smallest block asked of the C library

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

std::string ErrnoText(int error) {
    return std::generic_category().message(error);
}

}  // namespace

std::string ReadWholeFile(const std::string& fileName) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName.c_str(), "rb"));
    if (!file) throw ImageError(fileName, 0, "cannot open the file: " + ErrnoText(errno));

    // The size is only a hint (the file may change, or be no regular file).
    std::error_code ec;
    const auto hint = std::filesystem::file_size(fileName, ec);
    std::string data;
    data.resize(ec ? kReadBlock : static_cast<std::size_t>(hint) + 1);
    std::size_t size = 0;
    for (;;) {
        if (size == data.size()) data.resize(data.size() < kReadBlock ? kReadBlock : data.size() * 2);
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

LineCursor::LineCursor(std::string_view text) : text_(text) {
    if (const void* eof = std::memchr(text.data(), kEndOfFile, text.size())) {
        const auto cut = static_cast<std::size_t>(static_cast<const char*>(eof) - text.data());
        text_ = text.substr(0, cut);
        tail_ = text.substr(cut);
    }
}

bool LineCursor::Next(std::string_view& line) {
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
    if (raw.find('\r') == std::string_view::npos) {
        line = raw;
        return true;
    }
    // Lone CRs are dropped; the rest of the line stays as it is.
    scratch_.clear();
    for (char c : raw) {
        if (c != '\r') scratch_.push_back(c);
    }
    line = scratch_;
    return true;
}

}  // namespace ktrb
