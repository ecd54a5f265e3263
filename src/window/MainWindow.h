// The plug-in's window: free-standing with a remembered placement
// (window/Placement), or borderless inside a button of the host's window
// (window/Embedding). This file has its class, its procedure, its making
// and going, its layout and the About box; the controls are made in
// window/MainForms, the menus and commands are window/Commands, the DPI and
// font window/WindowDpi. The other rooms find a control by its id
// (controls/MainControls). UI thread only.
#pragma once

#include "controls/MainControls.h"

#include <windows.h>

namespace parlix {

constexpr wchar_t kMainWindowClass[] = L"Vrel_Parlix_ui";

// The window class (instance: the plug-in's module). A class still
// registered from an earlier start counts.
bool RegisterMainWindowClass();
void UnregisterMainWindowClass();

// Creates the free-standing window or embeds it in the host button named by
// EmbedButtonId; nothing when a window exists.
void CreateMainWindow();
// Saves the placement and destroys the window.
void DestroyMainWindow();
// After the embedding button changed: the window goes and comes again, and a
// failure to embed is reported again.
void RecreateMainWindow();

// Moves the controls for the client size, at the window's DPI.
void LayoutMainWindow();
// The check boxes and the voice list again, after the settings changed.
void RefreshMainWindow();
void ShowAboutBox();

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace parlix
