#pragma once

#include <QColor>
#include <QPixmap>

#include "app/Views.h"

namespace ktrb {

// The window's pictures, painted here rather than loaded: the logo (141x29)
// and the 16x16 status lamps.
inline constexpr int kLogoWidth = 141;
inline constexpr int kLogoHeight = 29;
inline constexpr int kLampSize = 16;

inline const QColor kLampGreen{kLampGreenColour.red, kLampGreenColour.green, kLampGreenColour.blue};
inline const QColor kLampRed{kLampRedColour.red, kLampRedColour.green, kLampRedColour.blue};
inline const QColor kLampYellow{kLampYellowColour.red, kLampYellowColour.green, kLampYellowColour.blue};

QPixmap LogoPicture();
QPixmap LampPicture(const QColor& colour);

}  // namespace ktrb
