#include "conversation/PreparedSpeech.h"

#include "playback/PlaybackController.h"
#include "settings/CurrentSettings.h"
#include "conversation/SpeakRequests.h"
#include "util/text/TextUtil.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace parlix {
namespace {

constexpr size_t kWayChars = 96;

enum class PreparedState { Running, Ready, Refused };

// One preparation: the request as submitted (its id is that of the latest
// submission) and the parts of its speech that have arrived.
struct Prepared {
  SpeechRequest request;
  std::wstring key;
  uint32_t maxSeconds = 0;
  bool ahead = false;  // queued before the other preparations
  // Refused: it failed or its speech was too long; it is not asked for again,
  // and a request for it is synthesised as usual.
  PreparedState state = PreparedState::Running;
  std::vector<std::unique_ptr<SpeechResult>> parts;
  size_t bytes = 0;
};
using PreparedPtr = std::unique_ptr<Prepared>;

PreparedPtr g_typed;               // only the newest typed text's
std::vector<PreparedPtr> g_quick;  // one per quick text that has one
uint32_t g_loadId = 0;             // the current voice's load under way
std::wstring g_loadKey;            // its model
std::wstring g_loadedKey;          // the model whose load succeeded; empty: none

// Everything that makes the library load another model.
std::wstring ModelKey(const EngineConfig& config) {
  return config.libraryDir + L'|' + EngineCacheKey(config);
}

// Everything that makes other speech.
std::wstring MatchKey(const SpeechRequest& request) {
  wchar_t way[kWayChars];
  FormatWideText(way, kWayChars, L"|%d|%.9g|%d|", request.speaker,
                 static_cast<double>(request.speed), request.splitFirstClause ? 1 : 0);
  return ModelKey(request.config) + way + Utf8ToWide(request.text);
}

void Submit(Prepared& prepared) {
  prepared.parts.clear();
  prepared.bytes = 0;
  prepared.request.id = SubmitPreparation(prepared.request, prepared.ahead);
  prepared.state = prepared.request.id != 0 ? PreparedState::Running : PreparedState::Refused;
}

void Cancel(Prepared& prepared) {
  if (prepared.state == PreparedState::Running) CancelSpeechRequest(prepared.request.id);
}

PreparedPtr MakePrepared(SpeechRequest request, uint32_t maxSeconds, bool ahead) {
  auto prepared = std::make_unique<Prepared>();
  prepared->key = MatchKey(request);
  prepared->request = std::move(request);
  prepared->maxSeconds = maxSeconds;
  prepared->ahead = ahead;
  Submit(*prepared);
  return prepared;
}

void Refuse(Prepared& prepared) {
  Cancel(prepared);
  prepared.parts.clear();
  prepared.bytes = 0;
  prepared.state = PreparedState::Refused;
}

Prepared* FindRunning(uint32_t id) {
  if (g_typed && g_typed->state == PreparedState::Running && g_typed->request.id == id) {
    return g_typed.get();
  }
  for (PreparedPtr& prepared : g_quick) {
    if (prepared->state == PreparedState::Running && prepared->request.id == id) {
      return prepared.get();
    }
  }
  return nullptr;
}

bool TooLong(const Prepared& prepared, int32_t sampleRate) {
  if (sampleRate <= 0) return false;
  const uint64_t limit = static_cast<uint64_t>(prepared.maxSeconds) *
                         static_cast<uint64_t>(sampleRate) * sizeof(int16_t);
  return prepared.bytes > limit;
}

void Receive(Prepared& prepared, std::unique_ptr<SpeechResult> part) {
  if (part->lastPart && part->status == kSpeechCancelled) {
    // It gave way to a request; still wanted, so it is asked for again.
    Submit(prepared);
    return;
  }
  if (part->status != kSpeechDone) {
    Refuse(prepared);
    return;
  }
  prepared.bytes += part->samples.size() * sizeof(int16_t);
  if (TooLong(prepared, part->sampleRate)) {
    Refuse(prepared);
    return;
  }
  const bool last = part->lastPart;
  prepared.parts.push_back(std::move(part));
  if (last) prepared.state = PreparedState::Ready;
}

// What the text that takes over a preparation is spoken as: its request (so
// that Repeat can make its speech again), its names and its call.
struct Taker {
  const SpeechRequest& request;
  const std::wstring& text;
  const std::wstring& voiceName;
  uint32_t intoCall;
};

// Playback expects the text under `id` and takes its parts, as if the worker
// had just posted them, all in one step: a part posted meanwhile comes after.
void HandOver(uint32_t id, std::vector<std::unique_ptr<SpeechResult>> parts, const Taker& taker) {
  HandOverSpeech(id, taker.text, taker.voiceName, taker.request, taker.intoCall,
                 std::move(parts));
}

std::vector<std::unique_ptr<SpeechResult>> CopyParts(const Prepared& prepared) {
  std::vector<std::unique_ptr<SpeechResult>> copies;
  copies.reserve(prepared.parts.size());
  for (const std::unique_ptr<SpeechResult>& part : prepared.parts) {
    copies.push_back(std::make_unique<SpeechResult>(*part));
  }
  return copies;
}

// The typed text's preparation, taken out: finished, or adopted by the worker
// while it is still being made.
bool PlayTyped(const std::wstring& key, const Taker& taker) {
  if (!g_typed || g_typed->key != key || g_typed->state == PreparedState::Refused) return false;
  PreparedPtr prepared = std::move(g_typed);
  const uint32_t id = prepared->request.id;
  if (prepared->state == PreparedState::Running && !AdoptPreparation(id)) {
    // Its last part is on the way or it was stopped: made anew.
    CancelSpeechRequest(id);
    return false;
  }
  HandOver(id, std::move(prepared->parts), taker);
  return true;
}

bool PlayQuickText(const std::wstring& key, const Taker& taker) {
  for (const PreparedPtr& prepared : g_quick) {
    if (prepared->key != key || prepared->state != PreparedState::Ready) continue;
    HandOver(ReserveRequestId(), CopyParts(*prepared), taker);
    return true;
  }
  return false;
}

void DropTyped() {
  if (!g_typed) return;
  Cancel(*g_typed);
  g_typed.reset();
}

void DropQuickTexts() {
  for (PreparedPtr& prepared : g_quick) Cancel(*prepared);
  g_quick.clear();
}

bool IsLoaded(const EngineConfig& config) {
  return !g_loadedKey.empty() && g_loadedKey == ModelKey(config);
}

// The quick text's speak request as a click would make it; false when it
// has no text or its voice is not there.
bool QuickTextRequest(const QuickText& quickText, SpeechRequest& request) {
  if (quickText.Text.empty()) return false;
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
  PreparedPtr prepared = std::move(*found);
  g_quick.erase(found);
  return prepared;
}

}  // namespace

void NoteVoiceLoading(uint32_t id, const EngineConfig& config) {
  g_loadId = id;
  g_loadKey = ModelKey(config);
  if (g_loadKey != g_loadedKey) g_loadedKey.clear();
}

bool CurrentVoiceLoaded() {
  SpeechRequest request;
  std::wstring voiceName;
  return BuildSpeakRequest(std::wstring(), -1, request, voiceName) && IsLoaded(request.config);
}

std::unique_ptr<SpeechResult> KeepPreparedSpeech(std::unique_ptr<SpeechResult> result) {
  if (!result) return result;
  if (result->kind == kRequestLoad) {
    if (result->id == g_loadId && g_loadId != 0) {
      g_loadedKey = result->status == kSpeechDone ? g_loadKey : std::wstring();
      g_loadId = 0;
    }
    return result;
  }
  if (result->kind != kRequestSpeak) return result;
  Prepared* prepared = FindRunning(result->id);
  if (prepared == nullptr) return result;
  Receive(*prepared, std::move(result));
  return nullptr;
}

bool PlayPreparedSpeech(const SpeechRequest& request, const std::wstring& text,
                        const std::wstring& voiceName, uint32_t intoCall) {
  if (!CurrentSettings().PrepareSpeech) return false;
  const std::wstring key = MatchKey(request);
  const Taker taker{request, text, voiceName, intoCall};
  return PlayTyped(key, taker) || PlayQuickText(key, taker);
}

void PrepareTypedText(const std::wstring& text) {
  if (!CurrentSettings().PrepareSpeech || text.empty()) return;
  SpeechRequest request;
  std::wstring voiceName;
  if (!BuildSpeakRequest(text, -1, request, voiceName) || !IsLoaded(request.config)) return;
  if (g_typed && g_typed->key == MatchKey(request)) return;
  DropTyped();
  g_typed = MakePrepared(std::move(request), kMaxTypedSpeechSeconds, true);
}

void KeepTypedOnlyFor(const std::wstring& text) {
  if (!g_typed) return;
  SpeechRequest request;
  std::wstring voiceName;
  if (CurrentSettings().PrepareSpeech && !text.empty() &&
      BuildSpeakRequest(text, -1, request, voiceName) && g_typed->key == MatchKey(request)) {
    return;
  }
  DropTyped();
}

void PrepareQuickTexts() {
  const Settings& settings = CurrentSettings();
  SpeechRequest current;
  std::wstring voiceName;
  if (!settings.PrepareSpeech || !BuildSpeakRequest(std::wstring(), -1, current, voiceName) ||
      !IsLoaded(current.config)) {
    DropQuickTexts();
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
      if (otherModel.empty()) otherModel = model;
      if (model != otherModel) continue;
    }
    const std::wstring key = MatchKey(request);
    if (std::any_of(kept.begin(), kept.end(),
                    [&key](const PreparedPtr& p) { return p->key == key; })) {
      continue;
    }
    PreparedPtr prepared = TakeQuick(key);
    if (!prepared) prepared = MakePrepared(std::move(request), kMaxQuickTextSpeechSeconds, false);
    kept.push_back(std::move(prepared));
  }
  DropQuickTexts();
  g_quick = std::move(kept);
}

void ForgetPreparedSpeech() {
  DropTyped();
  DropQuickTexts();
  g_loadId = 0;
  g_loadKey.clear();
  g_loadedKey.clear();
}

PreparedSpeechFigures CurrentPreparedSpeech() {
  PreparedSpeechFigures figures;
  auto count = [&figures](const Prepared& prepared) {
    ++figures.preparations;
    figures.bytes += prepared.bytes;
  };
  if (g_typed) {
    count(*g_typed);
    figures.typedReady = g_typed->state == PreparedState::Ready;
  }
  for (const PreparedPtr& prepared : g_quick) {
    count(*prepared);
    if (prepared->state == PreparedState::Ready) ++figures.readyQuickTexts;
  }
  return figures;
}

}  // namespace parlix
