// Speech made before anyone asks for it: the input box's text while the
// person types (TypedSpeech.h, sentence by sentence), and every quick text
// once its voice has loaded (QuickTextSpeech.h). A speak request for exactly
// what was prepared (text as the library gets it, voice, speaker, speed)
// plays that speech instead of being synthesised again. Prepared speech
// stays here: it reaches playback, and so the host and the history, only
// when it is asked for, and it is never logged. The voice-loaded state is
// VoiceLoaded.h's. UI thread only.
#pragma once

#include "speech/worker/SpeechWorker.h"
#include "conversation/ahead/QuickTextSpeech.h"
#include "conversation/ahead/TypedSpeech.h"
#include "conversation/VoiceLoaded.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace parlix {

// Every speech result passes here first: a preparation's is kept, a part of
// a sent text assembled from kept speech goes on to playback (null comes
// back for both); any other comes back as it is.
std::unique_ptr<SpeechResult> KeepPreparedSpeech(std::unique_ptr<SpeechResult> result);

// Plays the speech prepared for exactly this speak request, finished or still
// being made, into call `intoCall` as SpeakText would (0: the host's current
// call); false when there is none, and then nothing has changed.
bool PlayPreparedSpeech(const SpeechRequest& request, const std::wstring& text,
                        const std::wstring& voiceName, uint32_t intoCall);

// The typing has paused long enough for the input box's `text` (trimmed):
// its sentences not prepared yet are, the one being typed included.
void PrepareTypedText(const std::wstring& text);
// The input box now holds `text` (trimmed), with the current voice and
// settings: what was made for anything else goes, and its finished
// sentences are prepared.
void KeepTypedOnlyFor(const std::wstring& text);
// Prepares each quick text not prepared yet for its voice, and drops what no
// longer fits a quick text.
void PrepareQuickTexts();
// Drops everything prepared and stops its synthesis; forgets the loaded voice
// (the plug-in's stop).
void ForgetPreparedSpeech();

PreparedSpeechFigures CurrentPreparedSpeech();

}  // namespace parlix
