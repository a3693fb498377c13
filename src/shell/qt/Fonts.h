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

// The layout was made for Arial and Tahoma; a system that has neither them
// nor their metric twins (Liberation, Croscore) shows a wider face, such as
// DejaVu Sans. These make such a font smaller (down to two thirds of its
// size) until the text fits: on one line of `width` pixels, or word-wrapped
// into `box`.
QFont FontFitting(QFont font, const QString& text, qreal width);
QFont FontFittingBox(QFont font, const QString& text, const QSize& box);

}  // namespace ktrb
