// The plug-in's window: free-standing with a remembered placement, or
// borderless inside a button of the host's window. Its controls, layout,
// window procedure, main menu and About box, and the embedding. It owns the
// window, its controls and its font; the other rooms find a control by its
// id. UI thread only.
#pragma once

#include <windows.h>

namespace parlix {

constexpr wchar_t kMainWindowClass[] = L"Vrel_Parlix_ui";
// The embedding watch: a timer on the message window from start to stop,
// whose ticks go to CheckEmbeddedWindow.
constexpr UINT_PTR kEmbedTimerId = 2;
constexpr UINT kEmbedTimerMs = 500;

// The window class (instance: the plug-in's module). A class still
// registered from an earlier start counts.
bool RegisterMainWindowClass();
void UnregisterMainWindowClass();

// Creates the free-standing window or embeds it in the host button named by
// EmbedButtonId; nothing when a window exists.
void CreateMainWindow();
// Saves the placement and destroys the window.
void DestroyMainWindow();
// Every 500 ms while embedded: re-embeds a lost window, follows the button's
// size. Nothing for a free-standing window.
void CheckEmbeddedWindow();
// After the embedding button changed: the window goes and comes again, and a
// failure to embed is reported again.
void RecreateMainWindow();

// The window, or null while there is none (embedding pending, or stopped).
HWND MainWindowHandle();
// A control of the window by its id (resources/resource.h), or null.
HWND MainWindowControl(int id);
// The tooltip of the quick text buttons, or null.
HWND QuickTextTooltip();

// Moves the controls for the client size, at the window's DPI.
void LayoutMainWindow();
// Puts the keyboard focus into the input box (when the window exists).
void FocusInputBox();
void ApplyAlwaysOnTop();
// Copies the free-standing window's normal rectangle and maximized state
// into the settings.
void SaveWindowPlacement();
// The check boxes and the voice list again, after the settings changed.
void RefreshMainWindow();
void ShowAboutBox();

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace parlix
