// The typed text's speech made ahead, sentence by sentence. The input box's
// text is cut into sentences (a sentence ends with its mark and a blank); a
// finished sentence is prepared once and kept while it stays in the text
// unchanged, and the sentence being typed is prepared after a pause. Each
// sentence is matched on everything that makes its speech (see MatchKey),
// so a change of the text, the voice, its speed or speaker, the
// pronunciations or the cut of a long first sentence never plays what was
// made before it. Enter plays the kept sentences and makes only what is
// missing; the parts reach playback in order under one id, as one text.
// UI thread only.
#pragma once

#include "conversation/ahead/Preparation.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace parlix {

// At most this much speech is kept for the typed text, all sentences
// together; a sentence beyond it is made when the text is sent.
constexpr uint32_t kMaxTypedSpeechSeconds = 120;

// The input box holds `text` (trimmed), with the current voice and
// settings: sentences no longer in it go (their synthesis stops), and its
// finished sentences are prepared. With `pause` the sentence being typed is
// prepared too, when it holds a whole word.
void PrepareTypedSentences(const std::wstring& text, bool pause);
// The text was sent with `request`: plays what was kept for its sentences
// and asks for the rest; false when nothing was kept for it (and nothing has
// changed).
bool PlayTypedSpeech(const std::wstring& text, const Taker& taker);
// A result for the typed text's speech (kept, or passed on to playback as a
// part of a sent text); it comes back when it is none of those.
std::unique_ptr<SpeechResult> ReceiveTypedSpeech(std::unique_ptr<SpeechResult> result);
// Drops everything kept and stops its synthesis; texts already sent go on.
void DropTypedSpeech();
// Also forgets the sent texts still being assembled (the plug-in's stop).
void ForgetTypedSpeech();

// Adds the sentences kept (all finished: typedReady) to the figures.
void CountTypedSpeech(PreparedSpeechFigures& figures);

}  // namespace parlix
