#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace ktrb {

// A file replaced as a whole, never seen empty or half written: the new
// content goes into a temporary file in the same folder, which is flushed to
// the disk and renamed over the file once complete. A failure keeps the old
// content (or no file) and leaves no temporary file.
//
// A symbolic link stays: the file it names is replaced, in that file's own
// folder (a dangling link gets its file). Nothing is replaced that is not a
// regular file (a folder, a pipe, a device), nor a read-only file. The new
// file keeps the old one's permissions.
class AtomicFile {
public:
    AtomicFile();
    ~AtomicFile();  // removes the temporary file unless Commit renamed it
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Makes the temporary file for path, so that a file that cannot be
    // written is known before the content is; false with the reason in error.
    bool Begin(const std::string& path, std::string& error);
    // Writes the content and puts it in place; false with the reason in error.
    bool Commit(std::string_view content, std::string& error);

    // The temporary file between Begin and Commit, "" otherwise (for a
    // signal handler that must remove it).
    const std::string& TemporaryPath() const { return temporary_; }

private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    void Discard();

    std::string target_;     // the file that is replaced, links resolved
    std::string temporary_;  // beside target_
    std::unique_ptr<std::FILE, FileCloser> file_;
};

// Replaces the file at path with content, as AtomicFile does. Returns
// whether the file was replaced.
bool ReplaceFileContent(const std::string& path, std::string_view content);

}  // namespace ktrb
