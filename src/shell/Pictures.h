#pragma once

#include <QColor>
#include <QPixmap>

namespace ktrb {

// The window's pictures, painted here rather than loaded: the logo (141x29)
// and the 16x16 status lamps.
inline constexpr int kLogoWidth = 141;
inline constexpr int kLogoHeight = 29;
inline constexpr int kLampSize = 16;

inline const QColor kLampGreen{0x2E, 0xC4, 0x40};
inline const QColor kLampRed{0xE0, 0x28, 0x20};
inline const QColor kLampYellow{0xF5, 0xC8, 0x10};

QPixmap LogoPicture();
QPixmap LampPicture(const QColor& colour);

}  // namespace ktrb
