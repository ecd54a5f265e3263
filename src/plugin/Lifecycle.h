// Start and stop of the plug-in: its paths, the hidden message window and its
// timers, the silence file, and the orderly shutdown. The state they set up
// lives in util/PluginState.h.
// UI thread (the host thread that calls start).
#pragma once

#include <cstdint>

namespace parlix {

// Module handle, ModuleBaseName, DataDirectory, ProfileDirectory (asks the
// host), ConfigPath and SilenceFile, recomputed on every call.
void ResolvePaths();

int32_t StartPlugin();
int32_t StopPlugin();
void UnloadPlugin();
void ShowSettingsEntry(int32_t parentWindow);

}  // namespace parlix
