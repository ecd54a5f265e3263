// Keyboard access to the main window whatever the host's message loop does.
// The window is no dialog and the host's loop knows nothing of it: it calls
// no IsDialogMessage for it (or only for a window of its own), so on their
// own Tab and Shift+Tab would never move between the controls. While the
// window exists, a message hook of the UI thread (WH_GETMESSAGE) sees every
// message the host's loop takes from the queue, before the loop translates
// and dispatches it, and handles these keys for the window's controls only:
//
// - Tab and Shift+Tab move the focus to the next or previous control with a
//   tab stop, in creation order, round within the window (both forms);
// - Alt+V puts the focus on the voice selector;
// - Shift+F10 and the context-menu key open the "..." menu (on a quick text
//   button: that button's menu);
// - Enter on a push button clicks it, as in a dialog.
//
// The keys it handles never reach the host; every other message, and every
// message of the host's own windows, passes untouched. A hook is used rather
// than subclassing each control because it also sees keys the host's loop
// would otherwise give to a dialog manager of its own before any window
// procedure runs. UI thread only.
#pragma once

#include <windows.h>

namespace parlix {

// While the main window exists (created / destroyed).
void StartKeyboardNavigation();
void StopKeyboardNavigation();

// Moves the focus to the next (or, backwards, the previous) control of the
// main window with a tab stop, and shows the focus rectangle.
void MoveTabFocus(bool backwards);

}  // namespace parlix
