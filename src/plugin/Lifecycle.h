// Start and stop of the plug-in: its paths, the hidden message window and its
// timers, the silence file, and the orderly shutdown. The frame: it wires the
// layers below together (the playback sink, the worker's target window).
// UI thread (the host thread that calls start).
#pragma once

#include <cstdint>

namespace parlix {

int32_t StartPlugin();
int32_t StopPlugin();
void UnloadPlugin();
void ShowSettingsEntry(int32_t parentWindow);

}  // namespace parlix
