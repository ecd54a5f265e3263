// The quick texts' speech made ahead: each quick text once for its voice,
// kept while its text, voice and settings stay. Only voices whose model a
// request has loaded are prepared for (see SubmitPreparation): the current
// voice's and at most one other, so that the worker's two models never lose
// the current voice. UI thread only.
#pragma once

#include "conversation/ahead/Preparation.h"

#include <cstddef>
#include <memory>
#include <string>

namespace parlix {

// At most this much speech is kept for one quick text; a longer one is
// synthesised when it is clicked.
constexpr uint32_t kMaxQuickTextSpeechSeconds = 20;

// Prepares each quick text not prepared yet for its voice, and drops what no
// longer fits a quick text (a changed text, voice or setting). `loaded`: the
// current voice has loaded (else everything goes).
void PrepareQuickTexts(bool loaded);
// A request has loaded a model: quick texts that waited for theirs are made.
void RetryUnloadedQuickTexts();
// The preparation under way for request `id`, or null.
Prepared* FindQuickTextPreparation(uint32_t id);
// Plays a copy of the finished speech matched by `key`; false when none.
bool PlayQuickTextSpeech(const std::wstring& key, const Taker& taker);
void DropQuickTextSpeech();

// Adds the quick texts' speech kept to the figures.
void CountQuickTextSpeech(PreparedSpeechFigures& figures);

}  // namespace parlix
