#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRectF>
#include <QString>

#include <vector>

#include "app/Layout.h"
#include "app/Views.h"

namespace ktrb {

// The window's pictures, painted here rather than loaded: the logo (141x29)
// and the 16x16 status lamps.
inline constexpr int kLogoWidth = MainWindowLayout::kImage1.width;
inline constexpr int kLogoHeight = MainWindowLayout::kImage1.height;
inline constexpr int kLampSize = MainWindowLayout::kLamp.width;

inline const QColor kLampGreen{kLampGreenColour.red, kLampGreenColour.green, kLampGreenColour.blue};
inline const QColor kLampRed{kLampRedColour.red, kLampRedColour.green, kLampRedColour.blue};
inline const QColor kLampYellow{kLampYellowColour.red, kLampYellowColour.green, kLampYellowColour.blue};

// A text of the logo: the box it is drawn in (in the logo's pixels) and its
// font, made smaller where the face is wider than the one the logo was made
// for, so that it stays in its box.
struct LogoText {
    QString text;
    QRectF box;
    QFont font;
    QColor colour;
    Qt::Alignment alignment;  // in the box
};
std::vector<LogoText> LogoTexts();

QPixmap LogoPicture();
QPixmap LampPicture(const QColor& colour);

}  // namespace ktrb
