#include "shell/win32/Gdi.h"

#include <cwchar>

#include "shell/win32/Dpi.h"

namespace ktrb {

namespace {

bool FaceInstalled(const wchar_t* face)
{
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
    bool found = false;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(
        screen, &wanted,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM flag) -> int {
            *reinterpret_cast<bool*>(flag) = true;
            return 0;  // one is enough
        },
        reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

}  // namespace

FontHandle PixelFont(std::initializer_list<const wchar_t*> faces, int pixels, int dpi, bool bold, bool fixedPitch)
{
    const wchar_t* face = L"";
    for (const wchar_t* candidate : faces)
        if (FaceInstalled(candidate)) {
            face = candidate;
            break;
        }
    // A negative height is the character height, without the internal leading.
    return FontHandle(CreateFontW(-Scale(pixels, dpi), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                                  DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                                  fixedPitch ? FIXED_PITCH | FF_MODERN : DEFAULT_PITCH | FF_SWISS, face));
}

FontHandle ArialFont(int pixels, int dpi, bool bold)
{
    return PixelFont({L"Arial", L"Liberation Sans", L"Arimo", L"DejaVu Sans"}, pixels, dpi, bold);
}

FontHandle TahomaFont(int pixels, int dpi)
{
    return PixelFont({L"Tahoma", L"Verdana", L"DejaVu Sans", L"Liberation Sans"}, pixels, dpi);
}

FontHandle CourierFont(int pixels, int dpi)
{
    return PixelFont({L"Courier New", L"Liberation Mono", L"Cousine", L"DejaVu Sans Mono"}, pixels, dpi, false, true);
}

FontHandle MessageFont(int pixels, int dpi, bool bold)
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return TahomaFont(pixels, dpi);
    LOGFONTW font = metrics.lfMessageFont;
    font.lfHeight = -Scale(pixels, dpi);
    font.lfWidth = 0;
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    return FontHandle(CreateFontIndirectW(&font));
}

}  // namespace ktrb
