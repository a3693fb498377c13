/*
 * Builds fonts from a pixel height and a list of fallback families, and shrinks a font one pixel
 * at a time until a text fits either one line of a width or a word-wrapped box. FontFitting and
 * FontFittingBox both use Shrunk and differ only in the fit test they hand it.
 */
#include "shell/qt/Fonts.h"

#include <QFontMetricsF>
#include <QRectF>
#include <QSize>

#include <functional>

namespace ktrb {

QFont PixelFont(const QStringList& families, QFont::StyleHint hint, int pixels, bool bold)
{
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(hint);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QFont ArialFont(int pixels, bool bold)
{
    return PixelFont({"Arial", "Liberation Sans", "Arimo", "DejaVu Sans"}, QFont::SansSerif, pixels, bold);
}

QFont TahomaFont(int pixels)
{
    return PixelFont({"Tahoma", "Verdana", "DejaVu Sans", "Liberation Sans"}, QFont::SansSerif, pixels);
}

namespace {

// Smaller by a pixel at a time while the text does not fit.
QFont Shrunk(QFont font, const std::function<bool(const QFontMetricsF&)>& fits)
{
    const int size = font.pixelSize();
    if (size <= 0) return font;  // a point size: left as it is
    // The floor is two thirds of the size, rounded: for 12 px it is (24 + 2) / 3 = 8, so 12 down
    // to 8 are tried. If none fits, the font keeps the last size tried, the floor.
    for (int pixels = size; pixels >= (2 * size + 2) / 3; --pixels) {
        font.setPixelSize(pixels);
        if (fits(QFontMetricsF(font))) break;
    }
    return font;
}

}  // namespace

QFont FontFitting(QFont font, const QString& text, qreal width)
{
    return Shrunk(std::move(font),
                  [&](const QFontMetricsF& metrics) { return metrics.horizontalAdvance(text) <= width; });
}

QFont FontFittingBox(QFont font, const QString& text, const QSize& box)
{
    return Shrunk(std::move(font), [&](const QFontMetricsF& metrics) {
        // The height is all but unbounded, so that the wrapping alone sets the measured height.
        const QRectF room(0, 0, box.width(), 1e6);
        return metrics.boundingRect(room, Qt::TextWordWrap, text).height() <= box.height();
    });
}

}  // namespace ktrb
