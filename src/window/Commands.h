// The main window's menus and commands: the "..." menu, the context menus
// (a quick text button's, the edit menus of the input box and the history),
// and what each command, button, check box and the sidetone slider do. UI
// thread only.
#pragma once

#include <windows.h>

namespace parlix {

// WM_COMMAND from a control or a menu; false when not the window's.
bool OnMainCommand(WORD id, WORD notification);
// WM_CONTEXTMENU; false when no menu opened (the message goes on).
bool OnMainContextMenu(HWND from, LPARAM lParam);
// WM_HSCROLL from the sidetone slider.
void OnSidetoneSlider(WORD scrollCode);

}  // namespace parlix
