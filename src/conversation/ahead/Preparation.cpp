/*
 * Carries one piece of speech made ahead from its submission to playback. MakePrepared fixes the
 * match key and submits the request; Receive then gathers the parts under the latest request id
 * until the last one makes the speech Ready, or a failure, too much speech or a model not loaded
 * ends it.
 */
#include "conversation/ahead/Preparation.h"

#include "playback/PlaybackController.h"
#include "conversation/VoiceLoaded.h"
#include "util/text/TextUtil.h"

#include <utility>

namespace parlix {
namespace {

constexpr size_t kWayChars = 96;

bool TooLong(const Prepared& prepared, int32_t sampleRate) {
  if (sampleRate <= 0) return false;
  // Speech of exactly the limit still fits: 20 seconds at 24000 Hz may hold 960000 bytes.
  return prepared.bytes > SpeechBytes(prepared.maxSeconds, sampleRate);
}

}  // namespace

std::wstring MatchKey(const SpeechRequest& request) {
  wchar_t way[kWayChars];
  // Nine significant digits tell any two float values apart, so a slightly changed speed gives
  // another key.
  FormatWideText(way, kWayChars, L"|%d|%.9g|%d|", request.speaker,
                 static_cast<double>(request.speed), request.splitFirstClause ? 1 : 0);
  return ModelKey(request.config) + way + Utf8ToWide(request.text);
}

uint64_t SpeechBytes(uint32_t seconds, int32_t sampleRate) {
  if (sampleRate <= 0) return 0;
  // Widened before multiplying, so that the product cannot overflow 32 bits.
  return static_cast<uint64_t>(seconds) * static_cast<uint64_t>(sampleRate) * sizeof(int16_t);
}

void Submit(Prepared& prepared) {
  // A repeated submission makes the speech from its start; parts left from the earlier one would
  // play twice.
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
  // Must come before the state changes, since Cancel acts only on Running.
  Cancel(prepared);
  prepared.parts.clear();
  prepared.bytes = 0;
  prepared.state = PreparedState::Refused;
}

void Receive(Prepared& prepared, std::unique_ptr<SpeechResult> part) {
  // Tested before the general failure check below, which would refuse it for good.
  if (part->lastPart && part->status == kSpeechCancelled) {
    // It gave way to a request; still wanted, so it is asked for again.
    Submit(prepared);
    return;
  }
  if (part->status == kSpeechNotLoaded) {
    prepared.parts.clear();
    prepared.bytes = 0;
    prepared.state = PreparedState::Unloaded;
    return;
  }
  if (part->status != kSpeechDone) {
    Refuse(prepared);
    return;
  }
  // The new part counts towards the limit before it is stored.
  prepared.bytes += part->samples.size() * sizeof(int16_t);
  if (TooLong(prepared, part->sampleRate)) {
    Refuse(prepared);
    return;
  }
  // Read now, because `part` is null after the move.
  const bool last = part->lastPart;
  prepared.parts.push_back(std::move(part));
  if (last) prepared.state = PreparedState::Ready;
}

void HandOver(uint32_t id, SpeechParts parts, const Taker& taker) {
  HandOverSpeech(id, taker.text, taker.voiceName, taker.request, taker.intoCall, std::move(parts));
}

void CountPrepared(const Prepared& prepared, PreparedSpeechFigures& figures) {
  ++figures.preparations;
  figures.bytes += prepared.bytes;
  if (prepared.state == PreparedState::Running) ++figures.running;
}

SpeechParts CopyParts(const Prepared& prepared) {
  SpeechParts copies;
  copies.reserve(prepared.parts.size());
  for (const std::unique_ptr<SpeechResult>& part : prepared.parts) {
    copies.push_back(std::make_unique<SpeechResult>(*part));
  }
  return copies;
}

}  // namespace parlix
