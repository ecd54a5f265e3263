// The events of the input box, the voice loader and the calls, and who hears
// each: one function per event, whose body lists its listeners in the order
// they hear it. Whoever sees an event (the input box, the window's
// commands, the load of a voice, the engine's report, the calls) calls the
// function here and knows nothing of the listeners. UI thread only.
//
//   event                     raised by                     heard by
//   a typing key              entry/TextEntry               typing cue, hold phrase
//   the input box changed     window/Commands (EN_CHANGE)   typing pause
//   a text was sent           entry/TextEntry, QuickTexts   typing cue, hold phrase
//   a voice load was asked    conversation/SpeakRequests    voice loaded state, speech made ahead
//   a speech result came      plugin/MessageWindow          voice loaded state
//   the current voice ready   plugin/MessageWindow          speech made ahead, greeting
//   a call came up            playback/CallState (sink)     greeting
#pragma once

#include "playback/CallState.h"
#include "speech/worker/SpeechWorker.h"

#include <cstdint>

namespace parlix {

// A typing key in the input box: a character, Backspace, Delete or a paste
// (keys that send, stop, recall or move are no typing).
void OnInputKey();
// EN_CHANGE of the input box.
void OnInputChanged();
// The user sent a text, typed or a quick text, just before it is spoken.
void OnTextSent();

// The load of the current voice was submitted as request `id` (0: dropped)
// for `config`.
void OnVoiceLoadRequested(uint32_t id, const EngineConfig& config);
// Every speech result, before anything else sees it: true when it is the
// success of the current voice's load.
bool OnSpeechResultSeen(const SpeechResult& result);
// The current voice's load succeeded and its result has gone through
// playback: speech can be made ahead with it, and waiting calls greeted.
void OnCurrentVoiceReady();

// What the calls report (installed by start): a call that came up.
CallSink EventsCallSink();

}  // namespace parlix
