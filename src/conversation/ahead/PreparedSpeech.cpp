/*
 * Joins the typed text's speech and the quick texts' behind one set of calls. A result is offered
 * to the typed text first, then to the quick texts, and one that neither claims goes back to the
 * caller; a speak request is tried in the opposite order.
 */
#include "conversation/ahead/PreparedSpeech.h"

#include "settings/CurrentSettings.h"

#include <utility>

namespace parlix {

std::unique_ptr<SpeechResult> KeepPreparedSpeech(std::unique_ptr<SpeechResult> result) {
  if (!result || result->kind != kRequestSpeak) return result;
  result = ReceiveTypedSpeech(std::move(result));
  // Null means the typed text took it, so its id can no longer be read.
  if (!result) return result;
  if (Prepared* prepared = FindQuickTextPreparation(result->id)) {
    Receive(*prepared, std::move(result));
    return nullptr;
  }
  // A text was spoken: its model is loaded now, and quick texts that waited
  // for it can be made.
  if (result->lastPart && result->status == kSpeechDone) RetryUnloadedQuickTexts();
  return result;
}

bool PlayPreparedSpeech(const SpeechRequest& request, const std::wstring& text,
                        const std::wstring& voiceName, uint32_t intoCall) {
  if (!CurrentSettings().PrepareSpeech) return false;
  const Taker taker{request, text, voiceName, intoCall};
  // A quick text must match as a whole; typed speech is matched sentence by sentence, so part of
  // it is enough.
  return PlayQuickTextSpeech(MatchKey(request), taker) || PlayTypedSpeech(text, taker);
}

void PrepareTypedText(const std::wstring& text) { PrepareTypedSentences(text, true); }

void KeepTypedOnlyFor(const std::wstring& text) { PrepareTypedSentences(text, false); }

void PrepareQuickTexts() { PrepareQuickTexts(CurrentVoiceLoaded()); }

void ForgetPreparedSpeech() {
  ForgetTypedSpeech();
  DropQuickTextSpeech();
  ForgetLoadedVoice();
}

PreparedSpeechFigures CurrentPreparedSpeech() {
  PreparedSpeechFigures figures;
  CountTypedSpeech(figures);
  CountQuickTextSpeech(figures);
  return figures;
}

}  // namespace parlix
