// Start and stop of the plug-in: its paths, the hidden message window and its
// timers, the silence file, and the orderly shutdown.
// UI thread (the host thread that calls start); `Started` and `MessageWindow`
// are also read by the event entry on any thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace parlix {

extern std::atomic<bool> Started;
extern bool EngineRunning;
extern HMODULE PluginModule;
extern std::wstring ModuleBaseName;
extern std::wstring DataDirectory;
extern std::wstring ProfileDirectory;
extern std::wstring ConfigPath;
extern std::wstring SilenceFile;
extern std::atomic<HWND> MessageWindow;
extern HFONT UiFont;

constexpr wchar_t kMessageWindowClass[] = L"Vrel_Parlix_msg";
constexpr wchar_t kMainWindowClass[] = L"Vrel_Parlix_ui";
constexpr UINT_PTR kPlaybackTimerId = 1;
constexpr UINT_PTR kEmbedTimerId = 2;
constexpr UINT kEmbedTimerMs = 500;

// Module handle, ModuleBaseName, DataDirectory, ProfileDirectory (asks the
// host), ConfigPath and SilenceFile, recomputed on every call.
void ResolvePaths();

int32_t StartPlugin();
int32_t StopPlugin();
void UnloadPlugin();
void ShowSettingsEntry(int32_t parentWindow);

}  // namespace parlix
