#pragma once

#include <QFont>
#include <QStringList>

namespace ktrb {

// A font of the given families and pixel height; the first family the
// system has wins, else any face of the style hint.
QFont PixelFont(const QStringList& families, QFont::StyleHint hint, int pixels, bool bold = false);

// Arial where it exists, else its metric twin, else any sans-serif face.
QFont ArialFont(int pixels, bool bold = false);

// Tahoma where it exists, else a close sans-serif face.
QFont TahomaFont(int pixels);

}  // namespace ktrb
