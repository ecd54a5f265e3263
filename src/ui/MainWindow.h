// The plug-in's window: free-standing with a remembered placement, or
// borderless inside a button of the host's window. Its controls, layout,
// window procedure, main menu and About box, and the embedding.
// UI thread only.
#pragma once

#include "settings/Settings.h"

#include <windows.h>

namespace parlix {

// Handles of the main window and its controls; all null while no window
// exists (embedding pending, or stopped).
struct MainWindowControls {
  HWND window = nullptr;
  HWND voiceCombo = nullptr;
  HWND statusLabel = nullptr;
  HWND menuButton = nullptr;
  HWND historyLog = nullptr;
  HWND activityLabel = nullptr;
  HWND clearLogButton = nullptr;
  HWND repeatButton = nullptr;
  HWND stopButton = nullptr;
  HWND inputBox = nullptr;
  HWND sendButton = nullptr;
  HWND quickTextTooltip = nullptr;
  HWND quickTextButtons[QuickTextCount] = {};
  HWND sendOnEnterCheck = nullptr;
  HWND sidetoneCheck = nullptr;
  HWND sidetoneSlider = nullptr;
};
extern MainWindowControls MainControls;

// The host button holding the embedded window; null for a free-standing one.
extern HWND EmbedParent;
// A failed embedding was reported; later failures stay silent until one
// succeeds.
extern bool EmbedFailed;

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Creates the free-standing window or embeds it in the host button named by
// EmbedButtonId; nothing when a window exists.
void CreateMainWindow();
// Saves the placement and destroys the window.
void DestroyMainWindow();
void LayoutMainWindow();
void ApplyAlwaysOnTop();
// Copies the free-standing window's normal rectangle and maximized state
// into the settings.
void SaveWindowPlacement();
// Every 500 ms while embedded: re-embeds a lost window, follows the button's
// size.
void CheckEmbeddedWindow();
void ShowAboutBox();

}  // namespace parlix
