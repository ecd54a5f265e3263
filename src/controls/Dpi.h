// Sizes at the DPI of the screen a window is on. Every pixel size the main
// window picks itself is written for 96 DPI (100 %) and scaled here, so the
// window looks the same at 96 DPI and grows with the text at 150 % or 200 %.
// UI thread only.
#pragma once

#include <windows.h>

namespace parlix {

constexpr UINT kBaseDpi = 96;

// `value` (a size at 96 DPI) at `dpi`, rounded to the nearest pixel.
int ScaleForDpi(int value, UINT dpi);

// The DPI a window is drawn at: GetDpiForWindow where the system has it
// (Windows 10 1607 and later, Wine), else the LOGPIXELSY of the window's
// device (Windows 7 and 8 know one DPI for all screens). 96 when neither
// answers.
UINT WindowDpi(HWND window);
// The DPI of the screens as a whole, for sizes needed before a window exists:
// GetDpiForSystem where the system has it, else the screen's LOGPIXELSY.
UINT SystemDpi();

}  // namespace parlix
