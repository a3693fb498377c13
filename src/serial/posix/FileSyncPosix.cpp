/*
 * Forces a stream's file to disk with fsync; true on success.
 */
#include "serial/AtomicFile.h"

#include <unistd.h>

namespace ktrb {

bool FlushFileToDisk(std::FILE* file) {
    return ::fsync(::fileno(file)) == 0;
}

}  // namespace ktrb
