// The DPI the main window is laid out for and the message font of its
// controls at that DPI: the screen's when the window is made, then what the
// system says when the window moves to a screen of another DPI. It owns the
// font, kept until the window goes (controls of a window the host destroyed
// may still use it while they go). UI thread only.
#pragma once

#include <windows.h>

namespace parlix {

// The window's DPI (96 before any window).
UINT MainWindowDpi();
// `value`, a size at 96 DPI, at the window's DPI.
int ScaledForWindow(int value);

// A new window: its DPI, and a font for it unless the one kept fits. Before
// its controls exist, so no control uses an older font any more.
void TakeDpiOf(HWND window);
// The controls' font, or null when the system gave none.
HFONT MainWindowFont();
// The window went: the font goes too.
void ReleaseMainWindowFont();

// The window now shows at `dpi`: a font of that size for every control, the
// layout again.
void ApplyDpi(UINT dpi);
// WM_DPICHANGED: a free-standing window moved to a screen of another DPI.
void OnDpiChanged(HWND window, UINT dpi, const RECT* suggested);

}  // namespace parlix
