#pragma once

#include <windows.h>

#include "app/Layout.h"
#include "app/Views.h"

namespace ktrb {

// The window's pictures, painted with GDI rather than loaded: the logo
// (141x29 at 96 DPI) and the 16x16 status lamps. GDI draws without
// anti-aliasing, so each is drawn four times as large and shrunk with
// halftoning. `background` fills what the picture leaves transparent.
inline constexpr int kLogoWidth = MainWindowLayout::kImage1.width;
inline constexpr int kLogoHeight = MainWindowLayout::kImage1.height;
inline constexpr int kLampSize = MainWindowLayout::kLamp.width;

void PaintLogo(HDC dc, const RECT& area, COLORREF background);
void PaintLamp(HDC dc, const RECT& area, Rgb colour, COLORREF background);

}  // namespace ktrb
