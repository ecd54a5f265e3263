/*
 * Turns key presses and timer ticks into steps of a repeating sound in a call. NoteTypingKey,
 * SilenceTypingCue and PollTypingCue all end in Step, which gathers the present state in a
 * CueView, lets DecideCue choose without side effects, carries the choice out on g_cue and keeps
 * the timer only while it is needed. StartTypingCue has to run first: while g_cue has no window,
 * those three return at once.
 */
#include "playback/cue/TypingCue.h"

#include "playback/CallChoice.h"
#include "playback/CallState.h"
#include "playback/PlaybackController.h"
#include "playback/cue/TypingCueSound.h"
#include "settings/CurrentSettings.h"
#include "speech/Wav.h"
#include "util/Log.h"
#include "util/RunningPlugin.h"
#include "util/text/TextUtil.h"

#include <vector>

namespace parlix {
namespace {

struct Cue {
  HWND timerWindow = nullptr;
  bool timerRunning = false;
  bool typed = false;  // a key was noted since start
  DWORD lastKeyTick = 0;
  // The host refused the cue: not asked again before the next key.
  bool refused = false;
  bool playing = false;
  uint32_t uid = 0;  // the call it plays into
  DWORD startTick = 0;
  uint32_t durationMs = 0;
};
Cue g_cue;

uint32_t SinceLastKey(DWORD now) {
  // With no key noted the result is 2000 ms, past the 1600 ms cut, so it counts as not typing. The
  // unsigned difference stays right when the tick count wraps.
  return g_cue.typed ? static_cast<uint32_t>(now - g_cue.lastKeyTick) : kTypingWindowMs;
}

// Whether a new cue could start at all, before the host is asked for a call.
bool MayStart(DWORD now) {
  const Settings& settings = CurrentSettings();
  return settings.TypingCue && settings.SilenceMicrophone && !g_cue.refused &&
         !KnownCalls().empty() && SinceLastKey(now) < kTypingCueCutMs;
}

CueView ViewNow(DWORD now, uint32_t uid) {
  CueView view;
  view.enabled = CurrentSettings().TypingCue;
  view.silenced = CurrentSettings().SilenceMicrophone;
  view.callKnown = uid != 0 && KnownCalls().count(uid) != 0;
  view.speaking = view.callKnown && IsSpeakingIntoCall(uid);
  view.playing = g_cue.playing;
  view.sinceKeyMs = SinceLastKey(now);
  // Means something only while the cue plays; DecideCue reads it in no other case.
  view.playedMs = static_cast<uint32_t>(now - g_cue.startTick);
  view.durationMs = g_cue.durationMs;
  return view;
}

void PlayCue(uint32_t uid, DWORD now) {
  const PlayAudioFileResult result = PlayFileIntoCall(WideToUtf8(TypingCueFileName()), uid);
  g_cue.playing = result.code == kHostOk;
  // Without this the 100 ms timer would ask the host again on every tick while the user types.
  g_cue.refused = !g_cue.playing;
  if (!g_cue.playing) return;
  g_cue.uid = result.uid;
  g_cue.startTick = now;
  g_cue.durationMs = kTypingCueMs;
}

void SetTimerRunning(bool run) {
  if (run == g_cue.timerRunning) return;
  if (run) {
    SetTimer(g_cue.timerWindow, kTypingCueTimerId, kTypingCueTimerMs, nullptr);
  } else {
    KillTimer(g_cue.timerWindow, kTypingCueTimerId);
  }
  g_cue.timerRunning = run;
}

void Step() {
  const DWORD now = GetTickCount();
  uint32_t uid = g_cue.uid;
  // A playing cue stays with its own call. Otherwise a call is chosen only when a cue could start;
  // 0 makes callKnown false, so DecideCue answers None.
  if (!g_cue.playing) uid = MayStart(now) ? ChooseCall() : 0;
  switch (DecideCue(ViewNow(now, uid))) {
    case CueAction::Play: PlayCue(uid, now); break;
    case CueAction::Cut:
      g_cue.playing = false;
      ApplyMicrophoneMode(uid);
      break;
    case CueAction::Forget: g_cue.playing = false; break;
    case CueAction::None: break;
  }
  SetTimerRunning(g_cue.playing || SinceLastKey(now) < kTypingCueCutMs);
}

}  // namespace

CueAction DecideCue(const CueView& view) {
  const bool wanted = view.enabled && view.silenced && view.callKnown && !view.speaking &&
                      view.sinceKeyMs < kTypingCueCutMs;
  if (!view.playing) return wanted ? CueAction::Play : CueAction::None;
  // Tested before any cut: Cut applies the microphone mode to the call, which would break off
  // speech that has already replaced the cue.
  if (!view.callKnown || view.speaking) return CueAction::Forget;
  // The file has run out: with the last key 300 ms ago it starts again, with 1700 ms it is
  // forgotten, as nothing is left to cut.
  if (view.playedMs >= view.durationMs) return wanted ? CueAction::Play : CueAction::Forget;
  return wanted ? CueAction::None : CueAction::Cut;
}

std::wstring TypingCueFileName() { return CurrentPaths().moduleBaseName + L"_typing.wav"; }

// Without a profile directory nothing can be played into calls, which start
// has said already.
bool WriteTypingCueFile() {
  const std::wstring& directory = CurrentPaths().profileDirectory;
  if (directory.empty()) return false;
  std::vector<uint8_t> image;
  BuildWav(TypingCueSamples(), kTypingCueSampleRate, image);
  if (WriteFileBytes(directory + L"\\" + TypingCueFileName(), image) == kWriteOk) return true;
  LogMessage("Failed to write typing sound WAV file to profile directory\n");
  return false;
}

void StartTypingCue(HWND timerWindow) {
  g_cue = Cue();
  g_cue.timerWindow = timerWindow;
}

void StopTypingCue() {
  // Comes before the reset, which clears the window and the flag needed to kill the timer.
  SetTimerRunning(false);
  g_cue = Cue();
}

void NoteTypingKey() {
  if (g_cue.timerWindow == nullptr) return;  // not started
  g_cue.typed = true;
  g_cue.lastKeyTick = GetTickCount();
  g_cue.refused = false;
  Step();
}

void SilenceTypingCue() {
  if (g_cue.timerWindow == nullptr) return;
  g_cue.typed = false;
  Step();  // not typing: a cue that plays is cut
}

void PollTypingCue() {
  if (g_cue.timerWindow == nullptr) return;
  Step();
}

}  // namespace parlix
