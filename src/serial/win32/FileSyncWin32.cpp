/*
 * Commits the file behind a stdio stream to disk; true on success.
 */
#include "serial/AtomicFile.h"

#include <io.h>

namespace ktrb {

bool FlushFileToDisk(std::FILE* file) {
    return ::_commit(::_fileno(file)) == 0;
}

}  // namespace ktrb
