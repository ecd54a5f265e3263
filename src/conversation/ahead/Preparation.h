// One piece of speech made ahead: the speak request as submitted (its id is
// that of the latest submission), what it is matched on, and the parts of its
// speech that have arrived. The typed text's sentences (TypedSpeech.h) and
// the quick texts (QuickTextSpeech.h) keep theirs. UI thread only.
#pragma once

#include "speech/worker/SpeechWorker.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace parlix {

enum class PreparedState {
  Running,
  Ready,
  // It failed or its speech was too long: not asked for again, and a
  // request for it is synthesised as usual.
  Refused,
  // Its model was not loaded: asked for again once a request has loaded it.
  Unloaded,
};

using SpeechParts = std::vector<std::unique_ptr<SpeechResult>>;

struct Prepared {
  SpeechRequest request;
  std::wstring key;
  uint32_t maxSeconds = 0;
  bool ahead = false;  // queued before the other preparations
  PreparedState state = PreparedState::Running;
  SpeechParts parts;
  size_t bytes = 0;
};
using PreparedPtr = std::unique_ptr<Prepared>;

// What is kept: preparations (typed sentences and quick texts) and their
// samples' bytes.
struct PreparedSpeechFigures {
  size_t preparations = 0;
  size_t running = 0;  // still being made
  bool typedReady = false;  // the typed text's sentences are all made
  size_t readyQuickTexts = 0;
  size_t bytes = 0;
};
// Adds one preparation to the figures.
void CountPrepared(const Prepared& prepared, PreparedSpeechFigures& figures);

// Everything that makes other speech: the model, speaker, speed, the cut of
// the first clause and the text as the library gets it.
std::wstring MatchKey(const SpeechRequest& request);

// Submitted at once (Running, or Refused when the worker took nothing).
PreparedPtr MakePrepared(SpeechRequest request, uint32_t maxSeconds, bool ahead);
void Submit(Prepared& prepared);
// Stops its synthesis when it runs.
void Cancel(Prepared& prepared);
void Refuse(Prepared& prepared);
// A result of its request: a part kept, or the end (Ready, Refused,
// Unloaded, or submitted again after it gave way to a request).
void Receive(Prepared& prepared, std::unique_ptr<SpeechResult> part);
// The speech of `seconds` at `sampleRate`, in bytes of samples.
uint64_t SpeechBytes(uint32_t seconds, int32_t sampleRate);

// What the text that takes over speech made ahead is spoken as: its request
// (so that Repeat can make its speech again), its names and its call.
struct Taker {
  const SpeechRequest& request;
  const std::wstring& text;
  const std::wstring& voiceName;
  uint32_t intoCall;
};
// Playback expects the text under `id` and takes its parts, as if the worker
// had just posted them.
void HandOver(uint32_t id, SpeechParts parts, const Taker& taker);
SpeechParts CopyParts(const Prepared& prepared);

}  // namespace parlix
