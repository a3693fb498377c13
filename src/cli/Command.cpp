/*
 * Helpers shared by the commands. Fail prints one prefixed line on the error stream and returns 2.
 * WriteOutput sends bytes to standard output for an empty path or "-", and otherwise to a file,
 * reporting any failure through Fail.
 */
#include "cli/Command.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "cli/Printable.h"

namespace ktrb::cli {

namespace {

// Closes the file on an early return; the normal path releases it and closes it by hand so the
// close result is checked.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

int Fail(CommandContext& context, const std::string& message)
{
    context.err << kProgramName << ": " << Printable(message) << "\n";
    return kExitFailure;
}

bool WriteOutput(CommandContext& context, const std::string& path, std::string_view bytes)
{
    if (path.empty() || path == "-") {
        context.out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        context.out.flush();
        return true;
    }
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        Fail(context, path + ": cannot create the file: " + std::generic_category().message(errno));
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    // errno is saved before fclose can change it: a short write reports fwrite's error, and a
    // failed close reports its own.
    const int error = errno;
    const bool closed = std::fclose(file.release()) == 0;
    if (!written || !closed) {
        Fail(context, path + ": cannot write the file: " + std::generic_category().message(written ? errno : error));
        return false;
    }
    return true;
}

}  // namespace ktrb::cli
