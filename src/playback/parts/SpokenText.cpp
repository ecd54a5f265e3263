/*
 * Tells where a playing stands by comparing its next part with the parts that have arrived and the
 * text's complete flag.
 */
#include "playback/parts/SpokenText.h"

#include <utility>

namespace parlix {

PlaybackItem NewPlaybackItem(std::shared_ptr<SpokenText> speech, uint32_t requestId) {
  PlaybackItem item;
  item.speech = std::move(speech);
  item.requestId = requestId;
  return item;
}

bool HasNextPart(const PlaybackItem& item) {
  return item.speech != nullptr && item.nextPart < item.speech->parts.size();
}

bool IsPlayedOut(const PlaybackItem& item) {
  return item.speech == nullptr || (item.speech->complete && !HasNextPart(item));
}

bool IsLastPart(const SpokenText& speech, size_t index) {
  // Adding to the index avoids size() - 1, which would wrap when no part has arrived.
  return speech.complete && index + 1 == speech.parts.size();
}

bool SkipArrivedParts(PlaybackItem& item) {
  if (!HasNextPart(item)) return false;
  // With three parts arrived this becomes 3, so a fourth arriving later is still to be played.
  item.nextPart = item.speech->parts.size();
  return true;
}

void MarkEnd(PlaybackItem& item, const wchar_t* mark) {
  if (item.mark.empty() && mark != nullptr) item.mark = mark;
}

bool IsIncomplete(const SpokenText& speech) { return speech.complete && !speech.whole; }

}  // namespace parlix
