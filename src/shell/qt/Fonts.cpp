#include "shell/qt/Fonts.h"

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

}  // namespace ktrb
