// Where every room finds the main window and its controls. The window
// (window/MainWindow) makes them and says so here; the other rooms, which may
// not include the window, ask for a control by its id. All null while no
// window exists. UI thread only.
#pragma once

#include <windows.h>

namespace parlix {

// The window, or null while there is none (embedding pending, or stopped).
HWND MainWindowHandle();
// A control of the window by its id (resources/resource.h), or null.
HWND MainWindowControl(int id);
// The tooltip of the quick text buttons, or null.
HWND QuickTextTooltip();
// Puts the keyboard focus into the input box (when the window exists).
void FocusInputBox();

// The window's side: the window was made, its quick text tooltip was made,
// the window went (and its controls with it).
void SetMainWindowHandle(HWND window);
void SetQuickTextTooltip(HWND tooltip);
void ClearMainWindowHandles();

}  // namespace parlix
