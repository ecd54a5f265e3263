// The typing cue: while the user types with the microphone silenced and
// nothing is being spoken into the call, a soft keyboard sound plays into the
// call, over and over, so that the caller does not hear a dead line. It owns
// the cue's state and its timer. Speech always wins: a speech file replaces
// the cue at once (the host plays one file at a time into a call), and the
// cue never starts while speech plays. The cue leaves no history.
// Message window thread (the host's UI thread) only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace parlix {

// The cue's timer on the message window, running while the user types or the
// cue plays.
constexpr UINT_PTR kTypingCueTimerId = 3;
constexpr UINT kTypingCueTimerMs = 100;
// A key within this long counts as typing.
constexpr uint32_t kTypingWindowMs = 2000;
// This long after the last key the cue is cut off, if it still plays: early
// enough that a late timer still leaves the call silent before the typing
// window has passed.
constexpr uint32_t kTypingCueCutMs = 1600;

// "<ModuleBaseName>_typing.wav", in the profile directory.
std::wstring TypingCueFileName();
// Start: writes the cue file into the profile directory; false when there
// is none or the file cannot be written (logged).
bool WriteTypingCueFile();

void StartTypingCue(HWND timerWindow);
// Stop: forgets the cue and stops its timer; the calls are restored by their
// owner.
void StopTypingCue();

// A key in the input box.
void NoteTypingKey();
// Stop: a cue that plays is cut, and none starts again before the next key.
void SilenceTypingCue();
// Timer kTypingCueTimerId.
void PollTypingCue();

// One step of the cue, decided from what holds now.
enum class CueAction {
  None,    // as it is
  Play,    // start the cue file (again)
  Cut,     // the cue plays but must not: silence again
  Forget,  // the cue is over by itself (ended, replaced by speech, call gone)
};

struct CueView {
  bool enabled = false;    // TypingCue
  bool silenced = false;   // SilenceMicrophone
  bool callKnown = false;  // the cue's call (or one to play into) is established
  bool speaking = false;   // speech plays into that call
  bool playing = false;    // the cue was started and not yet over
  uint32_t sinceKeyMs = 0;
  uint32_t playedMs = 0;    // since the cue started
  uint32_t durationMs = 0;  // of the cue file
};

CueAction DecideCue(const CueView& view);

}  // namespace parlix
