// Speech made before anyone asks for it: the input box's text while the
// person types, and every quick text once its voice has loaded. A speak
// request for exactly what was prepared (text, voice, speaker, speed) plays
// that speech instead of being synthesised again. Prepared speech stays
// here: it reaches playback, and so the host and the history, only when it
// is asked for, and it is never logged. UI thread only.
#pragma once

#include "speech/SpeechWorker.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace parlix {

// At most this much speech is kept for one quick text; a longer one is
// synthesised when it is clicked.
constexpr uint32_t kMaxQuickTextSpeechSeconds = 20;
// At most this much speech is kept for the typed text.
constexpr uint32_t kMaxTypedSpeechSeconds = 120;

// The load of the current voice was submitted as request `id` (0: dropped).
void NoteVoiceLoading(uint32_t id, const EngineConfig& config);
// Every speech result passes here first: a preparation's is kept (null comes
// back), any other comes back as it is.
std::unique_ptr<SpeechResult> KeepPreparedSpeech(std::unique_ptr<SpeechResult> result);
// True once the current voice's load has succeeded: a successful load of the
// current voice is when preparing starts.
bool CurrentVoiceLoaded();

// Plays the speech prepared for exactly this speak request, finished or still
// being made, into call `intoCall` as SpeakText would (0: the host's current
// call); false when there is none, and then nothing has changed.
bool PlayPreparedSpeech(const SpeechRequest& request, const std::wstring& text,
                        const std::wstring& voiceName, uint32_t intoCall);

// The input box has held `text` (trimmed) for a moment: prepare it with the
// current voice, unless that is done or under way.
void PrepareTypedText(const std::wstring& text);
// The input box now holds `text` (trimmed), with the current voice and
// settings: a preparation made for anything else goes, and its synthesis
// stops.
void KeepTypedOnlyFor(const std::wstring& text);
// Prepares each quick text not prepared yet for its voice, and drops what no
// longer fits a quick text (a changed text, voice or setting).
void PrepareQuickTexts();
// Drops everything prepared and stops its synthesis; forgets the loaded voice
// (the plug-in's stop).
void ForgetPreparedSpeech();

// What is kept: preparations (typed and quick texts) and their samples' bytes.
struct PreparedSpeechFigures {
  size_t preparations = 0;
  bool typedReady = false;
  size_t readyQuickTexts = 0;
  size_t bytes = 0;
};
PreparedSpeechFigures CurrentPreparedSpeech();

}  // namespace parlix
