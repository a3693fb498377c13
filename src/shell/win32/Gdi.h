#pragma once

#include <windows.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>

namespace ktrb {

// A GDI object (font, bitmap, brush) that is deleted with its owner.
struct GdiObjectDeleter {
    void operator()(void* object) const { DeleteObject(static_cast<HGDIOBJ>(object)); }
};
using FontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiObjectDeleter>;
using BitmapHandle = std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiObjectDeleter>;
using BrushHandle = std::unique_ptr<std::remove_pointer_t<HBRUSH>, GdiObjectDeleter>;
using PenHandle = std::unique_ptr<std::remove_pointer_t<HPEN>, GdiObjectDeleter>;

// Selects an object into a device context for one scope.
class Selected {
public:
    Selected(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
    ~Selected() { SelectObject(dc_, old_); }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

// A font whose characters are `pixels` high at 96 DPI, scaled to `dpi`, of
// the first of these faces that the system has (a Windows face, then its
// metric twins that Wine and Linux have), else any face of the same pitch.
FontHandle PixelFont(std::initializer_list<const wchar_t*> faces, int pixels, int dpi, bool bold = false,
                     bool fixedPitch = false);
// Arial, Tahoma and Courier New, or their stand-ins.
FontHandle ArialFont(int pixels, int dpi, bool bold = false);
FontHandle TahomaFont(int pixels, int dpi);
FontHandle CourierFont(int pixels, int dpi);
// The system's message font (the face message boxes use), `pixels` high at 96 DPI.
FontHandle MessageFont(int pixels, int dpi, bool bold = false);

// True when the face of the font selected into `dc` has a glyph for every
// character of `text` (line breaks and other control characters aside).
bool HasGlyphsFor(HDC dc, const std::wstring& text);
// A font like `base` whose face has a glyph for every character of `text`:
// `base`'s own face when it has them, else the first face that has them all
// (Windows' Japanese UI faces, the Japanese faces of Linux that Wine sees,
// then any installed face), else `base`'s face. Windows links its UI fonts
// to such faces by itself; Wine links them only to faces of Windows' names,
// so that Japanese texts (キャンセル) would show as empty boxes there.
FontHandle FontShowing(HFONT base, const std::wstring& text);

}  // namespace ktrb
