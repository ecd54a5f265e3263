// Process-wide state of the running plug-in: its paths, flags, the hidden
// message window and the UI font, with the names and ids that go with them.
// Set by start and stop on the host's UI thread and read there by playback
// and the windows; `Started` and the message window are also read on any
// thread by the host event entry.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

namespace parlix {

extern std::atomic<bool> Started;
// The speech worker thread was started.
extern bool EngineRunning;
// The plug-in DLL: instance of its window classes, windows and dialogs.
extern HMODULE PluginModule;
// The DLL's file name without directory and extension ("Parlix").
extern std::wstring ModuleBaseName;
// Beside the DLL, named after it: the installed voices and the library.
extern std::wstring DataDirectory;
// The host's profile directory (no trailing separator); empty when unknown.
extern std::wstring ProfileDirectory;
extern std::wstring ConfigPath;
extern std::wstring SilenceFile;
// The system message font for the main window's controls; null when stopped.
extern HFONT UiFont;

constexpr wchar_t kMessageWindowClass[] = L"Vrel_Parlix_msg";
constexpr wchar_t kMainWindowClass[] = L"Vrel_Parlix_ui";
constexpr UINT_PTR kPlaybackTimerId = 1;
constexpr UINT kPlaybackTimerMs = 150;
constexpr UINT_PTR kEmbedTimerId = 2;
constexpr UINT kEmbedTimerMs = 500;

// Posted by the host event entry (any thread); the payload is a heap
// std::string "name\njson".
constexpr UINT WM_HOST_EVENT = WM_APP + 2;

// The hidden message window, or null when stopped. Any thread.
HWND GetMessageWindow();
// Start opens it, stop closes it before draining its queue. Setting it and
// posting to it share one lock, so once it is closed nothing more can be
// posted that the drain would miss.
void SetMessageWindow(HWND window);
// Posts to the message window while the plug-in is started; false when it is
// not or posting fails (the caller keeps the payload). Any thread.
bool PostToMessageWindow(UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace parlix
