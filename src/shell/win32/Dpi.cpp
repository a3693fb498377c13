/*
 * Gives windows their DPI and their DPI-scaled sizes, using user32's per-monitor functions when
 * the running system has them and the older equivalents otherwise.
 */
#include "shell/win32/Dpi.h"

namespace ktrb {

namespace {

// Looked up at run time: older systems lack them, and the program still runs there.
template <typename Function>
Function User32Function(const char* name)
{
    // Null when user32 is not loaded or has no function of that name; the callers then take their
    // fallback.
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 != nullptr ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)))
                             : nullptr;
}

}  // namespace

int WindowDpi(HWND window)
{
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    // Static, so the lookup happens once per process.
    static const auto getDpiForWindow = User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
    if (getDpiForWindow != nullptr && window != nullptr) {
        const UINT dpi = getDpiForWindow(window);
        if (dpi != 0) return static_cast<int>(dpi);
    }
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // The screen's vertical DPI, or 96 when the device reports none.
    return dpi > 0 ? dpi : kDesignDpi;
}

SIZE OuterSize(int width, int height, DWORD style, DWORD exStyle, int dpi)
{
    using AdjustForDpiFunction = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = User32Function<AdjustForDpiFunction>("AdjustWindowRectExForDpi");
    RECT rect{0, 0, width, height};
    if (adjustForDpi != nullptr)
        adjustForDpi(&rect, style, FALSE, exStyle, static_cast<UINT>(dpi));
    else
        AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

int MoveForNewDpi(HWND window, WPARAM wParam, LPARAM lParam)
{
    const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
    // Only the position changes (SWP_NOSIZE); the size comes from the window's own layout at the
    // new DPI.
    SetWindowPos(window, nullptr, suggested->left, suggested->top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // WM_DPICHANGED carries the Y DPI in the high word of wParam.
    return HIWORD(wParam);
}

}  // namespace ktrb
