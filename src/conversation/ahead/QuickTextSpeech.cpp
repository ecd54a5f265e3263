/*
 * Keeps the quick texts' speech in step with the settings. PrepareQuickTexts rebuilds the list,
 * moving over entries whose key still fits, submitting new ones and cancelling the rest. Results
 * find their entry by request id while it runs; playback finds it by key once it is Ready and gets
 * a copy, so the same entry can play again.
 */
#include "conversation/ahead/QuickTextSpeech.h"

#include "settings/CurrentSettings.h"
#include "conversation/SpeakRequests.h"
#include "conversation/VoiceLoaded.h"
#include "util/text/TextUtil.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace parlix {
namespace {

std::vector<PreparedPtr> g_quick;  // one per quick text that has one

// The quick text's speak request as a click would make it; false when it
// has no text or its voice is not there.
bool QuickTextRequest(const QuickText& quickText, SpeechRequest& request) {
  if (quickText.Text.empty()) return false;
  // Stays -1 for a quick text that names no voice, the value also used to build the current
  // voice's request.
  int32_t voice = -1;
  if (!quickText.Voice.empty()) {
    voice = FindVoiceByName(CurrentSettings(), quickText.Voice);
    if (voice < 0) return false;
  }
  std::wstring voiceName;
  return BuildSpeakRequest(Utf8ToWide(quickText.Text), voice, request, voiceName);
}

PreparedPtr TakeQuick(const std::wstring& key) {
  auto found = std::find_if(g_quick.begin(), g_quick.end(),
                            [&key](const PreparedPtr& p) { return p->key == key; });
  if (found == g_quick.end()) return nullptr;
  // Moved out before the erase, so no null entry is left for the loops that dereference each one.
  PreparedPtr prepared = std::move(*found);
  g_quick.erase(found);
  return prepared;
}

}  // namespace

void DropQuickTextSpeech() {
  // Destroying an entry does not stop its synthesis, so each is cancelled first.
  for (PreparedPtr& prepared : g_quick) Cancel(*prepared);
  g_quick.clear();
}

void PrepareQuickTexts(bool loaded) {
  const Settings& settings = CurrentSettings();
  SpeechRequest current;
  std::wstring voiceName;
  if (!loaded || !settings.PrepareSpeech ||
      !BuildSpeakRequest(std::wstring(), -1, current, voiceName)) {
    DropQuickTextSpeech();
    return;
  }
  // The worker keeps two models: the current voice's and at most one other,
  // so preparing never pushes the current voice out.
  const std::wstring currentModel = ModelKey(current.config);
  std::wstring otherModel;
  std::vector<PreparedPtr> kept;
  for (const QuickText& quickText : settings.QuickTexts) {
    SpeechRequest request;
    if (!QuickTextRequest(quickText, request)) continue;
    const std::wstring model = ModelKey(request.config);
    if (model != currentModel) {
      // The first other model in the list takes the one place: with current model A and quick
      // texts of B, C, A and B, only C's is skipped.
      if (otherModel.empty()) otherModel = model;
      if (model != otherModel) continue;
    }
    const std::wstring key = MatchKey(request);
    // Quick texts with the same key share one entry; TakeQuick would find nothing the second time
    // and the speech would be made twice.
    if (std::any_of(kept.begin(), kept.end(),
                    [&key](const PreparedPtr& p) { return p->key == key; })) {
      continue;
    }
    // An entry taken over keeps its state, so a Refused one is not submitted again.
    PreparedPtr prepared = TakeQuick(key);
    if (!prepared) prepared = MakePrepared(std::move(request), kMaxQuickTextSpeechSeconds, false);
    kept.push_back(std::move(prepared));
  }
  // Only entries that fit no quick text are left here; those kept were moved out and run on.
  DropQuickTextSpeech();
  g_quick = std::move(kept);
}

void RetryUnloadedQuickTexts() {
  for (PreparedPtr& prepared : g_quick) {
    if (prepared->state == PreparedState::Unloaded) Submit(*prepared);
  }
}

Prepared* FindQuickTextPreparation(uint32_t id) {
  for (PreparedPtr& prepared : g_quick) {
    // An ended preparation still holds its last id, so the state is tested too.
    if (prepared->state == PreparedState::Running && prepared->request.id == id) {
      return prepared.get();
    }
  }
  return nullptr;
}

bool PlayQuickTextSpeech(const std::wstring& key, const Taker& taker) {
  for (const PreparedPtr& prepared : g_quick) {
    // Speech still Running is passed over, not waited for.
    if (prepared->key != key || prepared->state != PreparedState::Ready) continue;
    HandOver(ReserveRequestId(), CopyParts(*prepared), taker);
    return true;
  }
  return false;
}

void CountQuickTextSpeech(PreparedSpeechFigures& figures) {
  for (const PreparedPtr& prepared : g_quick) {
    CountPrepared(*prepared, figures);
    if (prepared->state == PreparedState::Ready) ++figures.readyQuickTexts;
  }
}

}  // namespace parlix
