/*
 * Paints the logo and the status lamps into transparent pixmaps instead of loading images.
 * LogoPicture draws a gradient plate, then a mast with waves, then each text that LogoTexts
 * returns, with fonts that FontFitting has already shrunk to their boxes. LampPicture shades a
 * disc with a radial gradient worked out from a single colour and adds a fixed highlight.
 */
#include "shell/qt/Pictures.h"

#include "shell/qt/Fonts.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace ktrb {

namespace {

QPixmap TransparentPixmap(int width, int height)
{
    QPixmap pixmap(width, height);
    // A new pixmap's contents are undefined; the transparent fill lets the rounded corners and the
    // lamp's round edge show what lies behind them.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A radio mast with three waves on each side, in the logo's left end.
void PaintMast(QPainter& painter, QPointF top, const QColor& colour)
{
    painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(top, top + QPointF(-4.5, 15));
    painter.drawLine(top, top + QPointF(4.5, 15));
    painter.drawLine(top + QPointF(-2.2, 7.5), top + QPointF(2.2, 7.5));
    painter.setBrush(colour);
    painter.drawEllipse(top, 1.8, 1.8);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour, 1.3, Qt::SolidLine, Qt::RoundCap));
    // The waves have radii of 4, 7 and 10 px around the mast top. Angles are in sixteenths of a
    // degree, so each side is an 80-degree arc centred on 0 or on 180 degrees.
    for (int i = 1; i <= 3; ++i) {
        const double r = 3.0 * i + 1.0;
        const QRectF arc(top.x() - r, top.y() - r, 2 * r, 2 * r);
        painter.drawArc(arc, -40 * 16, 80 * 16);  // right side
        painter.drawArc(arc, 140 * 16, 80 * 16);  // left side
    }
}

}  // namespace

std::vector<LogoText> LogoTexts()
{
    QFont title;
    title.setFamilies({"Arial", "Liberation Sans", "DejaVu Sans"});
    title.setStyleHint(QFont::SansSerif);
    title.setPixelSize(17);
    title.setBold(true);
    title.setItalic(true);
    // SERIES starts from the title font, so it shares the title's families and hint, then drops
    // the italic and adds 0.8 px between letters.
    QFont small = title;
    small.setPixelSize(9);
    small.setItalic(false);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    const QRectF titleBox(35, 1, 63, kLogoHeight - 2);  // up to the gap before SERIES
    const QRectF smallBox(100, 2, 38, kLogoHeight - 4);
    // Each text is fitted to its own box's width. The title is aligned left and SERIES right, so
    // the two ends stay apart.
    return {{"QV-614", titleBox, FontFitting(title, "QV-614", titleBox.width()), Qt::white,
             Qt::AlignLeft | Qt::AlignVCenter},
            {"SERIES", smallBox, FontFitting(small, "SERIES", smallBox.width()), QColor(0xC8, 0xDA, 0xF2),
             Qt::AlignRight | Qt::AlignVCenter}};
}

QPixmap LogoPicture()
{
    QPixmap pixmap = TransparentPixmap(kLogoWidth, kLogoHeight);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // The plate is inset by half a pixel, so the 1 px outline falls on whole pixels rather than
    // being spread over two.
    const QRectF plate(0.5, 0.5, kLogoWidth - 1.0, kLogoHeight - 1.0);
    QLinearGradient fill(plate.topLeft(), plate.bottomLeft());
    fill.setColorAt(0.0, QColor(0x3A, 0x6F, 0xB8));
    fill.setColorAt(0.5, QColor(0x1D, 0x46, 0x86));
    fill.setColorAt(1.0, QColor(0x12, 0x2E, 0x5C));
    painter.setPen(QPen(QColor(0x0B, 0x1F, 0x40), 1.0));
    painter.setBrush(fill);
    painter.drawRoundedRect(plate, 5, 5);

    PaintMast(painter, QPointF(17.5, 8.5), QColor(0xFF, 0xD2, 0x4A));

    for (const LogoText& text : LogoTexts()) {
        painter.setFont(text.font);
        painter.setPen(text.colour);
        painter.drawText(text.box, text.alignment, text.text);
    }
    return pixmap;
}

QPixmap LampPicture(const QColor& colour)
{
    QPixmap pixmap = TransparentPixmap(kLampSize, kLampSize);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bulb(1.5, 1.5, kLampSize - 3.0, kLampSize - 3.0);
    // The glow's centre (6, 5.5) lies up and to the left of the bulb's centre (8, 8 for a 16 px
    // lamp), on the same side as the highlight.
    QRadialGradient glow(QPointF(6.0, 5.5), 8.5);
    glow.setColorAt(0.0, colour.lighter(175));
    glow.setColorAt(0.45, colour);
    glow.setColorAt(1.0, colour.darker(160));
    painter.setPen(QPen(colour.darker(260), 1.0));
    painter.setBrush(glow);
    painter.drawEllipse(bulb);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 150));
    painter.drawEllipse(QRectF(4.2, 3.6, 4.0, 2.8));  // highlight
    return pixmap;
}

}  // namespace ktrb
