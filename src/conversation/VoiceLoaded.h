// Whether the current voice has loaded: the one answer for everything that
// waits for it (speech made ahead, the greeting). Set by the result of the
// current voice's load request, and only by that; a newer load request of
// another model makes it false until its own result comes. UI thread only.
#pragma once

#include "speech/worker/SpeechWorker.h"

#include <cstdint>
#include <string>

namespace parlix {

// The load of the current voice was submitted as request `id` (0: dropped).
void NoteVoiceLoading(uint32_t id, const EngineConfig& config);
// Every speech result passes here: true when it is the success of the
// current voice's load (the moment the voice has loaded).
bool NoteLoadResult(const SpeechResult& result);
// The current voice's model has loaded (and no other load was asked since).
bool CurrentVoiceLoaded();
// The model of `config` is the one that loaded.
bool ModelLoaded(const EngineConfig& config);
// Everything that makes the library load another model.
std::wstring ModelKey(const EngineConfig& config);
// The plug-in's stop: no voice is loaded.
void ForgetLoadedVoice();

}  // namespace parlix
