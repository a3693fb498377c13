#pragma once

#include <cstdio>

namespace ktrb {

// --help and --version of the desktop program, as the exact first argument:
// answered on `out` before any window or display is needed (the build makes
// the manual page from them). Every other argument keeps its meaning: only
// -M, -m, /M or /m counts. True when the request was answered.
bool AnswerInformationRequest(int argc, char* argv[], std::FILE* out);

}  // namespace ktrb
