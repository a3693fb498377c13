/*
 * Makes the program's fonts: GDI fonts of chosen faces, sized in design pixels and scaled to a
 * DPI, and a search for a face that can draw a given text. FaceInstalled and InstalledFaces
 * enumerate the system's fonts. FaceShows checks one candidate by creating it, reading back the
 * face GDI really selected and testing its glyphs with HasGlyphsFor. FontShowing chains these: the
 * base face, then the Japanese list, then every installed face.
 */
#include "shell/win32/Gdi.h"

#include <cwchar>
#include <iterator>
#include <vector>

#include "shell/win32/Dpi.h"

namespace ktrb {

namespace {

bool FaceInstalled(const wchar_t* face)
{
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    // lfFaceName stays zero-terminated: the struct is zeroed and at most LF_FACESIZE - 1
    // characters are copied.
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

// Faces that hold the Japanese characters, the likely ones first.
constexpr const wchar_t* kFacesWithJapanese[] = {
    L"Yu Gothic UI", L"Meiryo UI",  L"MS UI Gothic",                          // Windows
    L"IPAGothic",    L"IPAPGothic", L"Noto Sans CJK JP",    L"Noto Sans JP",  // Linux, as Wine sees it
    L"TakaoPGothic", L"VL PGothic", L"Droid Sans Fallback",
};

std::vector<std::wstring> InstalledFaces()
{
    LOGFONTW all{};
    all.lfCharSet = DEFAULT_CHARSET;
    std::vector<std::wstring> faces;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(
        screen, &all,
        [](const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM list) -> int {
            if (font->lfFaceName[0] != L'@')  // a vertical face
                reinterpret_cast<std::vector<std::wstring>*>(list)->push_back(font->lfFaceName);
            // Nonzero continues the enumeration through every family.
            return 1;
        },
        reinterpret_cast<LPARAM>(&faces), 0);
    ReleaseDC(nullptr, screen);
    return faces;
}

// `font` is a copy, so the caller's description keeps its face.
bool FaceShows(LOGFONTW font, const std::wstring& face, const std::wstring& text)
{
    wcsncpy(font.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    font.lfFaceName[LF_FACESIZE - 1] = L'\0';
    font.lfCharSet = DEFAULT_CHARSET;
    const FontHandle handle(CreateFontIndirectW(&font));
    HDC screen = GetDC(nullptr);
    bool shows = false;
    {
        const Selected selected(screen, handle.get());
        // A face that is not installed gives another: only the named one counts.
        wchar_t chosen[LF_FACESIZE] = {};
        GetTextFaceW(screen, LF_FACESIZE, chosen);
        // Names compare without case; asking for a missing face and getting another back fails
        // here, whatever glyphs that other face has.
        shows = _wcsicmp(chosen, face.c_str()) == 0 && HasGlyphsFor(screen, text);
    }
    ReleaseDC(nullptr, screen);
    return shows;
}

}  // namespace

bool HasGlyphsFor(HDC dc, const std::wstring& text)
{
    std::wstring shown;
    for (wchar_t c : text)
        if (c >= L' ') shown += c;
    if (shown.empty()) return true;
    std::vector<WORD> glyphs(shown.size());
    if (GetGlyphIndicesW(dc, shown.c_str(), static_cast<int>(shown.size()), glyphs.data(),
                         GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR)
        return false;
    for (WORD glyph : glyphs)
        if (glyph == 0xFFFF) return false;
    return true;
}

FontHandle FontShowing(HFONT base, const std::wstring& text)
{
    LOGFONTW font{};
    GetObjectW(base, sizeof font, &font);
    HDC screen = GetDC(nullptr);
    bool shows = false;
    {
        const Selected selected(screen, base);
        shows = HasGlyphsFor(screen, text);
    }
    ReleaseDC(nullptr, screen);
    // When no candidate shows the text, `font` keeps base's face and the result is a new font like
    // base; the caller owns it, and base is not deleted.
    if (!shows) {
        std::vector<std::wstring> candidates(std::begin(kFacesWithJapanese), std::end(kFacesWithJapanese));
        for (const std::wstring& installed : InstalledFaces()) candidates.push_back(installed);
        for (const std::wstring& candidate : candidates)
            if (FaceShows(font, candidate, text)) {
                wcsncpy(font.lfFaceName, candidate.c_str(), LF_FACESIZE - 1);
                font.lfCharSet = DEFAULT_CHARSET;
                break;
            }
    }
    return FontHandle(CreateFontIndirectW(&font));
}

FontHandle PixelFont(std::initializer_list<const wchar_t*> faces, int pixels, int dpi, bool bold, bool fixedPitch)
{
    // If no candidate is installed, the face stays empty and GDI chooses one by the pitch and
    // family flags. Heights scale as in Scale: 12 pixels at 144 DPI is MulDiv(12, 144, 96) = 18,
    // passed as -18.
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
    // A zero width lets GDI match the width to the new height.
    font.lfWidth = 0;
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    return FontHandle(CreateFontIndirectW(&font));
}

}  // namespace ktrb
