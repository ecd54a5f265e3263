// Texts and the calls they belong to: which of the texts waiting behind the
// one spoken into a call go when that call ends, which texts were meant for
// one call, and whether such a text may still start. Works on the playback
// controller's lists, handed to it; owns nothing. Message window thread only.
#pragma once

#include "playback/parts/SpokenText.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace parlix {

// A text meant for one call (a greeting) starts within this long of the
// call's establishment, or it is dropped.
constexpr uint32_t kCallTextStartMs = 10000;

// A text meant for call `uid` may still start: the call is known and came up
// at most kCallTextStartMs ago.
bool CallTextMayStart(uint32_t uid);

// The call a playing is meant for: its first playing's, for a text meant for
// one call (a repeat goes where a new text would); 0 for any other.
uint32_t MeantCall(const PlaybackItem& item);

// The call spoken into has ended by the host's event `endedAt`
// (NumberHostEvent): the texts that waited behind the one spoken into it go,
// those whose speech is complete at once; those still being generated lose
// the parts that have arrived (their line is marked) and keep their place.
// Texts queued after the host sent the event are not touched: their speech
// reached playback after the host's word.
void DropTextsOfLostCall(std::deque<PlaybackItem>& queue, uint32_t endedAt);

// Takes out every text meant for call `uid`: queued, or expected with
// nothing of it arrived. Each is marked " [call ended]" and has skipped what
// arrived, ready for EndText.
std::vector<PlaybackItem> TakeTextsMeantFor(
    uint32_t uid, std::deque<PlaybackItem>& queue,
    std::map<uint32_t, std::shared_ptr<SpokenText>>& expected);

}  // namespace parlix
