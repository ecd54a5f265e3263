// Keyboard access to the main window whatever the host's message loop does.
// The window is no dialog and the host's loop knows nothing of it: it calls
// no IsDialogMessage for it (or only for a window of its own), so on their
// own Tab and Shift+Tab would never move between the controls. While the
// window exists, a message hook of the UI thread (WH_GETMESSAGE) sees every
// message the host's loop takes from the queue, before the loop translates
// and dispatches it, and handles these keys for the window's controls only:
//
// - Tab and Shift+Tab move the focus to the next or previous control with a
//   tab stop, in creation order; the free-standing window goes round, the
//   embedded one hands the focus on to the host window's next or previous
//   tab stop at either end, as a dialog would, so the keyboard is never
//   trapped in it;
// - Alt+V puts the focus on the voice selector, Alt+M opens the "..." menu;
// - Shift+F10 and the context-menu key open the menu of where the focus is:
//   an edit's own (the input box, the history), a quick text button's, the
//   "..." menu elsewhere;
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

// Whether `key` (VK_SHIFT, VK_CONTROL, VK_MENU ...) is down as of the
// message being handled.
bool KeyHeld(int key);

// Alt+0 to Alt+5 (`digit` 0 to 5) go to this handler; true when it took the
// key. Installed by the window for the row of predicted words, which lives
// above this layer; null: the keys pass.
using AltDigitHandler = bool (*)(int digit);
void SetAltDigitHandler(AltDigitHandler handler);

// While the main window exists (created / destroyed).
void StartKeyboardNavigation();
void StopKeyboardNavigation();

// Moves the focus to the next (or, backwards, the previous) control of the
// main window with a tab stop, and shows the focus rectangle; at the
// embedded window's ends, to the host's tab stop beyond.
void MoveTabFocus(bool backwards);

// A menu that a key opened has closed. The release of that key, kept from
// the window, may have gone to the menu's own loop instead (a keyboard's key
// is often still down when the menu appears): it is no longer awaited, so the
// next press and release of that key (F10 for the host's menu bar) pass.
void KeyMenuClosed();

}  // namespace parlix
