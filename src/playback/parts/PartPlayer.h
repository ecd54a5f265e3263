// The one file that plays now: a part started into a call or on the local
// sound device, and the end-of-playback poll that sees it end. Owns the poll
// timer and what the poll needs (where the file plays, its end rules, its
// start tick, the call's error baseline). Message window thread only.
//
// A host may dispatch messages inside its methods: nothing here holds a
// reference into playback's texts across a host call.
#pragma once

#include "playback/parts/SpokenText.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

namespace parlix {

// The end-of-playback poll: a timer on the window given to StartPartPlayer,
// running while a file plays.
constexpr UINT_PTR kPlaybackTimerId = 1;

void StartPartPlayer(HWND timerWindow);

enum class PartStart {
  Playing,   // into `playedInto`, or locally when that is 0
  Failed,    // the error says why (nothing plays)
  CallGone,  // the call it was meant for has ended (nothing plays)
};

// Starts part `index` of `speech` into call `uid` (0: locally). A host that
// cannot play into calls (-5 without a text) gets it locally.
PartStart StartPart(const std::shared_ptr<const SpokenText>& speech, size_t index, uint32_t uid,
                    uint32_t& playedInto, std::string& error);

// A file plays (the poll runs).
bool PartPlaying();

enum class PartPoll {
  Playing,   // not over yet
  Ended,     // the file has played to its end
  CallGone,  // the call it plays into has ended
};
// Timer kPlaybackTimerId. Idle: stops the timer and says Ended.
PartPoll PollPart();

// Ends the file playing now (stops local sound); nothing when none plays.
void StopPart();

}  // namespace parlix
