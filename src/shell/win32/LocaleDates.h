#pragma once

#include "image/FileList.h"

namespace ktrb {

// The file list's date texts in the user's locale: its short date and its
// time format, in the ANSI code page.
DateTextFormat LocaleDateTextFormat();

}  // namespace ktrb
