// The main window's controls, the same in both forms (free-standing and
// embedded): made in tab order, named for screen readers, filled from the
// settings, the history and the status; and how the history log looks. UI
// thread only.
#pragma once

#include <windows.h>

namespace parlix {

// The widest a quick text's tooltip grows, at 96 DPI.
constexpr int kTooltipWidth = 400;

// Makes the controls of the new window (MainWindowHandle) with the font of
// its DPI, lays them out and starts the keyboard navigation.
void CreateControls();
// The plug-in's icon on the free-standing window.
void SetWindowIcons(HWND window);
void SetCheck(HWND checkBox, bool on);
// WM_CTLCOLORSTATIC: the read-only history log looks like an edit.
LRESULT OnCtlColorStatic(HWND window, HDC dc, HWND control, LPARAM lParam);

}  // namespace parlix
