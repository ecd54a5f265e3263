/*
 * Sorts out waiting texts when a call ends, either by when they were queued or by the call they
 * were meant for. Both walks erase while iterating, so they go on from the iterator erase returns.
 */
#include "playback/CallTexts.h"

#include "playback/CallState.h"
#include "playback/TextEnd.h"

#include <utility>

namespace parlix {

bool CallTextMayStart(uint32_t uid) {
  uint32_t ageMs = 0;
  return CallAgeMs(uid, ageMs) && ageMs <= kCallTextStartMs;
}

uint32_t MeantCall(const PlaybackItem& item) {
  return item.requestId != 0 ? item.speech->intoCall : 0;
}

void DropTextsOfLostCall(std::deque<PlaybackItem>& queue, uint32_t endedAt) {
  for (auto item = queue.begin(); item != queue.end();) {
    // The signed difference gives the order across a wrap: endedAt 1 and queuedAt 0xFFFFFFFF give
    // 2, so the text came before. Equal numbers give 0 and the text stays.
    const bool before = static_cast<int32_t>(endedAt - item->queuedAt) > 0;  // wraps harmlessly
    if (before && item->speech->complete) {
      item = queue.erase(item);
      continue;
    }
    if (before && SkipArrivedParts(*item)) MarkEnd(*item, kCallEndedMark);
    ++item;
  }
}

std::vector<PlaybackItem> TakeTextsMeantFor(
    uint32_t uid, std::deque<PlaybackItem>& queue,
    std::map<uint32_t, std::shared_ptr<SpokenText>>& expected) {
  std::vector<PlaybackItem> taken;
  for (auto item = queue.begin(); item != queue.end();) {
    // MeantCall gives 0 for texts bound to no call, so a uid of 0 would take all of those.
    if (MeantCall(*item) != uid) {
      ++item;
      continue;
    }
    taken.push_back(std::move(*item));
    item = queue.erase(item);
  }
  for (auto entry = expected.begin(); entry != expected.end();) {
    const SpokenText& speech = *entry->second;
    // An entry already flagged queued stays in expected; its item is looked for in the queue
    // above.
    if (speech.queued || speech.intoCall != uid) {
      ++entry;
      continue;
    }
    taken.push_back(NewPlaybackItem(entry->second, entry->first));
    entry = expected.erase(entry);
  }
  for (PlaybackItem& item : taken) {
    SkipArrivedParts(item);
    MarkEnd(item, kCallEndedMark);
  }
  return taken;
}

}  // namespace parlix
