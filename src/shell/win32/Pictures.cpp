/*
 * Paints the logo and the status lamps with GDI at any size. Each picture is drawn in design
 * pixels times a scale on a bitmap four times the target's size, then shrunk with halftone
 * stretching, which smooths edges that GDI draws without antialiasing. At turns design coordinates
 * into pixels; Shade and Mix derive the colours.
 */
#include "shell/win32/Pictures.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "shell/win32/Gdi.h"

namespace ktrb {

namespace {

constexpr int kOversampling = 4;  // drawn this many times larger, then shrunk

COLORREF Colour(Rgb rgb) { return RGB(rgb.red, rgb.green, rgb.blue); }

// factor > 1 lightens, < 1 darkens, each channel clamped.
Rgb Shade(Rgb rgb, double factor)
{
    // Example: 200 times 1.5 is 300, clamped to 255.
    const auto channel = [factor](int value) { return std::clamp(static_cast<int>(value * factor), 0, 255); };
    return {channel(rgb.red), channel(rgb.green), channel(rgb.blue)};
}

Rgb Mix(Rgb from, Rgb to, double t)
{
    // A t of 0 gives `from` and 1 gives `to`, rounded: 0 to 255 at 0.5 gives 128.
    const auto channel = [t](int a, int b) { return static_cast<int>(a + (b - a) * t + 0.5); };
    return {channel(from.red, to.red), channel(from.green, to.green), channel(from.blue, to.blue)};
}

// Draws `paint` (in design pixels times `scale`) on a large bitmap filled
// with the background, then shrinks it into `area`.
void Oversampled(HDC dc, const RECT& area, int designWidth, COLORREF background,
                 const std::function<void(HDC, double scale)>& paint)
{
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    // An empty or inverted area paints nothing.
    if (width <= 0 || height <= 0) return;
    const int bigWidth = width * kOversampling;
    const int bigHeight = height * kOversampling;
    HDC big = CreateCompatibleDC(dc);
    BitmapHandle bitmap(CreateCompatibleBitmap(dc, bigWidth, bigHeight));
    {
        const Selected selectedBitmap(big, bitmap.get());
        const BrushHandle fill(CreateSolidBrush(background));
        const RECT all{0, 0, bigWidth, bigHeight};
        FillRect(big, &all, fill.get());
        SetBkMode(big, TRANSPARENT);
        // The scale comes from the width only: an area 35 wide for a 35-wide design gives a
        // 140-wide bitmap and scale 4. Heights use the same scale, so an area whose proportions
        // differ from the design's is cropped or padded with background.
        paint(big, static_cast<double>(bigWidth) / designWidth);
        SetStretchBltMode(dc, HALFTONE);
        // HALFTONE averages the source pixels; GDI wants the brush origin set again after that
        // mode is chosen.
        SetBrushOrgEx(dc, 0, 0, nullptr);
        StretchBlt(dc, area.left, area.top, width, height, big, 0, 0, bigWidth, bigHeight, SRCCOPY);
    }
    // The bitmap was deselected when the scope closed, and it is deleted after the DC, at the
    // function's end.
    DeleteDC(big);
}

// Rounds to the nearest pixel.
int At(double designPixels, double scale) { return static_cast<int>(std::lround(designPixels * scale)); }

// A radio mast with three waves on each side, its top at (x, y).
void PaintMast(HDC dc, double x, double y, Rgb colour, double s)
{
    const PenHandle mast(CreatePen(PS_SOLID, At(1.6, s), Colour(colour)));
    {
        const Selected selectedPen(dc, mast.get());
        const auto line = [&](double x1, double y1, double x2, double y2) {
            MoveToEx(dc, At(x1, s), At(y1, s), nullptr);
            LineTo(dc, At(x2, s), At(y2, s));
        };
        // Two legs spread 4.5 to each side over 15 design pixels, with a crossbar halfway down and
        // a dot at the top.
        line(x, y, x - 4.5, y + 15);
        line(x, y, x + 4.5, y + 15);
        line(x - 2.2, y + 7.5, x + 2.2, y + 7.5);
        const BrushHandle fill(CreateSolidBrush(Colour(colour)));
        const Selected selectedBrush(dc, fill.get());
        Ellipse(dc, At(x - 1.8, s), At(y - 1.8, s), At(x + 1.8, s), At(y + 1.8, s));
    }
    // The mast's pen and brush are deselected before the wave pen is chosen.
    const PenHandle wave(CreatePen(PS_SOLID, At(1.3, s), Colour(colour)));
    const Selected selectedPen(dc, wave.get());
    const auto arc = [&](double r, double fromDegrees, double toDegrees) {
        const double pi = std::acos(-1.0);
        const double from = fromDegrees * pi / 180;
        // The sine is subtracted because GDI's y grows downwards, so angles run as on a plot: -40
        // to 40 is the right-hand wave, 140 to 220 the left.
        const double to = toDegrees * pi / 180;
        // Counter-clockwise from the start ray to the end ray.
        Arc(dc, At(x - r, s), At(y - r, s), At(x + r, s), At(y + r, s), At(x + r * std::cos(from), s),
            At(y - r * std::sin(from), s), At(x + r * std::cos(to), s), At(y - r * std::sin(to), s));
    };
    for (int i = 1; i <= 3; ++i) {
        // Radii of 4, 7 and 10 design pixels.
        const double r = 3.0 * i + 1.0;
        arc(r, -40, 40);   // right side
        arc(r, 140, 220);  // left side
    }
}

void PaintText(HDC dc, const wchar_t* text, const RECT& box, UINT format, int pixels, double s, bool italic,
               COLORREF colour, double spacing)
{
    const FontHandle font(CreateFontW(-At(pixels, s), 0, 0, 0, FW_BOLD, italic, FALSE, FALSE, DEFAULT_CHARSET,
                                      OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH,
                                      L"Arial"));
    const Selected selectedFont(dc, font.get());
    SetTextColor(dc, colour);
    // Extra spacing between characters, scaled; it is reset to 0 afterwards because the same DC
    // draws the next text.
    SetTextCharacterExtra(dc, At(spacing, s));
    RECT scaled{At(box.left, s), At(box.top, s), At(box.right, s), At(box.bottom, s)};
    DrawTextW(dc, text, -1, &scaled, format | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SetTextCharacterExtra(dc, 0);
}

}  // namespace

void PaintLogo(HDC dc, const RECT& area, COLORREF background)
{
    Oversampled(dc, area, kLogoWidth, background, [](HDC big, double s) {
        // A plate with rounded corners, blue from light to dark downwards.
        const int right = At(kLogoWidth, s);
        const int bottom = At(kLogoHeight, s);
        const int corner = At(10, s);
        // Region edges are exclusive on the right and bottom, hence the +1.
        HRGN plate = CreateRoundRectRgn(0, 0, right + 1, bottom + 1, corner, corner);
        SelectClipRgn(big, plate);
        const Rgb top{0x3A, 0x6F, 0xB8}, middle{0x1D, 0x46, 0x86}, low{0x12, 0x2E, 0x5C};
        for (int y = 0; y < bottom; ++y) {
            // max keeps the divisor at least 1 for a one-row plate. Example: t 0.75 falls in the
            // lower half and mixes middle and low at 0.5.
            const double t = static_cast<double>(y) / std::max(bottom - 1, 1);
            const Rgb rgb = t < 0.5 ? Mix(top, middle, t * 2) : Mix(middle, low, (t - 0.5) * 2);
            const BrushHandle line(CreateSolidBrush(Colour(rgb)));
            const RECT row{0, y, right, y + 1};
            FillRect(big, &row, line.get());
        }
        SelectClipRgn(big, nullptr);
        // SelectClipRgn keeps its own copy, so the region can be deleted once clipping is off.
        DeleteObject(plate);
        const PenHandle edge(CreatePen(PS_SOLID, At(1, s), RGB(0x0B, 0x1F, 0x40)));
        const Selected selectedPen(big, edge.get());
        // The null brush leaves the gradient inside the outline.
        const Selected noFill(big, GetStockObject(NULL_BRUSH));
        RoundRect(big, At(0.5, s), At(0.5, s), At(kLogoWidth - 0.5, s), At(kLogoHeight - 0.5, s), corner, corner);

        PaintMast(big, 17.5, 8.5, Rgb{0xFF, 0xD2, 0x4A}, s);
        PaintText(big, L"QV-614", RECT{35, 1, 101, kLogoHeight - 1}, DT_LEFT, 17, s, true, RGB(255, 255, 255), 0);
        PaintText(big, L"SERIES", RECT{100, 2, 138, kLogoHeight - 2}, DT_RIGHT, 9, s, false, RGB(0xC8, 0xDA, 0xF2),
                  0.8);
    });
}

void PaintLamp(HDC dc, const RECT& area, Rgb colour, COLORREF background)
{
    Oversampled(dc, area, kLampSize, background, [colour](HDC big, double s) {
        // A bulb lit from the upper left: rings from the dark rim to the
        // light centre, then a small white highlight.
        const PenHandle rim(CreatePen(PS_SOLID, At(1, s), Colour(Shade(colour, 1 / 2.6))));
        const Rgb outer = Shade(colour, 1 / 1.6);
        const Rgb inner = Mix(colour, Rgb{255, 255, 255}, 0.55);
        constexpr int kRings = 12;
        for (int ring = 0; ring < kRings; ++ring) {
            // Example: ring 6 has t = 6/11 ≈ 0.545, still below 0.55, so it is almost exactly
            // `colour`.
            const double t = static_cast<double>(ring) / (kRings - 1);  // 0 at the rim, 1 at the centre
            const Rgb rgb = t < 0.55 ? Mix(outer, colour, t / 0.55) : Mix(colour, inner, (t - 0.55) / 0.45);
            const BrushHandle fill(CreateSolidBrush(Colour(rgb)));
            const Selected selectedBrush(big, fill.get());
            // Only the outermost ring gets the dark rim.
            const Selected selectedPen(big, ring == 0 ? rim.get() : GetStockObject(NULL_PEN));
            // Each ring shrinks towards the light's centre (6, 5.5).
            const double left = 1.5 + (6.0 - 1.5) * t, top = 1.5 + (5.5 - 1.5) * t;
            const double right = 14.5 - (14.5 - 6.0) * t, low = 14.5 - (14.5 - 5.5) * t;
            // Ellipse leaves out the right and bottom edges of its box, hence the +1.
            Ellipse(big, At(left, s), At(top, s), At(right, s) + 1, At(low, s) + 1);
        }
        const BrushHandle shine(CreateSolidBrush(Colour(Mix(inner, Rgb{255, 255, 255}, 0.6))));
        const Selected selectedBrush(big, shine.get());
        const Selected selectedPen(big, GetStockObject(NULL_PEN));
        // The highlight sits up and left of the centre, over the rings' light point.
        Ellipse(big, At(4.2, s), At(3.6, s), At(8.2, s), At(6.4, s));
    });
}

}  // namespace ktrb
