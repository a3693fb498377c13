#pragma once

#include <QLocale>

#include "image/FileList.h"

namespace ktrb {

// The file list's date texts in a locale's short date and long time formats.
// The long time is written without a time-zone name: file times carry none.
DateTextFormat LocaleDateTextFormat(const QLocale& locale = QLocale());

}  // namespace ktrb
