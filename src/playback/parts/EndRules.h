// The silence around each speech file and how its end is recognised: pure
// rules over milliseconds, so that every one of them can be tested at exact
// times. Any thread; no state.
//
// A text's last part (and so every text of one sentence) follows the rules
// the plug-in has always had: 150 ms of lead into a call (300 ms locally),
// 100 ms of tail, a poll every 150 ms whose first 300 ms only move the
// baseline of the call's audio error counter, a time-out at the duration plus
// 5 s, and local sound that ends at its duration plus 200 ms.
//
// A part in between is followed by the next part of the same text, and every
// extra millisecond there is a pause the listener hears in the middle of the
// text. What the host promises is only that the call's audio error counter
// changes when it runs out of the file. So the parts in between change only
// what belongs to the plug-in:
// - No tail: the host plays a file to its last sample before it runs out, and
//   nothing cuts in after a part in between (the microphone comes back only
//   after the last part), so the tail would only lengthen the pause.
// - The lead stays: the host switches its input to every new file, as it did
//   for the first part.
// - Close to the file's end the poll runs every 25 ms instead of 150 ms, so
//   the counter's change is seen at once. Sound leaves at the file's sample
//   rate: the host cannot have run out of a file before its duration, so
//   polling faster before then would only ask more often for nothing.
// - For the same reason a change in the first half of the file cannot be its
//   end: the baseline window is 300 ms or half the duration, whichever is
//   shorter, so that the end of a short part is not taken for the host still
//   switching to it (which would leave it to the time-out). A poll is due
//   within the window however short it is (every half window at most), so
//   that errors counted while the host switches still move the baseline.
// The time-out and the local grace of 200 ms (which covers the sound device's
// late start, of which the plug-in learns nothing) stay as they are.
#pragma once

#include <cstdint>

namespace parlix {

constexpr uint32_t kPollMs = 150;     // the end-of-playback poll
constexpr uint32_t kEndWatchMs = 25;  // near the end of a part in between

// How the end of the file playing now is recognised.
struct FileEnd {
  bool local = false;       // played on the local sound device
  bool lastPart = true;     // the text's last part
  uint32_t durationMs = 0;  // of the whole file, padding included
};

// Silence before the speech of a file.
uint32_t LeadMs(bool local);
// Silence after it: 100 ms for a text's last part, none for a part in between.
uint32_t TailMs(bool lastPart);

// Polls before this time only take the call's error counter as the baseline.
uint32_t BaselineWindowMs(const FileEnd& file);
// The poll period from `elapsedMs` on.
uint32_t PollPeriodMs(const FileEnd& file, uint32_t elapsedMs);
// Local sound has ended (at its duration plus 200 ms).
bool LocalFileEnded(const FileEnd& file, uint32_t elapsedMs);
// A change of the call's error counter ends the file from this time on: a
// part in between is followed at once by the next part, which must not start
// before this one can have been heard (its duration), whatever the host
// counted while it switched files. A last part keeps the old rule.
uint32_t EarliestCallEndMs(const FileEnd& file);
// A call file whose end the host has not reported is taken as ended.
bool CallFileTimedOut(const FileEnd& file, uint32_t elapsedMs);

}  // namespace parlix
