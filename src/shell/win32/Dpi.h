#pragma once

#include <windows.h>

namespace ktrb {

// Sizes are designed at 96 DPI; the manifest makes the program per-monitor
// DPI aware (v2, else system aware), so each window scales to its monitor.
constexpr int kDesignDpi = 96;

// The window's DPI (GetDpiForWindow where the system has it, Windows 10
// 1607 on; else the screen's).
int WindowDpi(HWND window);
// A design length at this DPI.
inline int Scale(int designPixels, int dpi) { return MulDiv(designPixels, dpi, kDesignDpi); }
// The outer size of a window whose client area is width x height at this DPI.
SIZE OuterSize(int width, int height, DWORD style, DWORD exStyle, int dpi);
// WM_DPICHANGED: moves the window to the place the system suggests (lParam);
// returns the new DPI (wParam) for the window to lay itself out again.
int MoveForNewDpi(HWND window, WPARAM wParam, LPARAM lParam);

}  // namespace ktrb
