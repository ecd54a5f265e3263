#include "playback/parts/PartPlayer.h"

#include "playback/CallChoice.h"
#include "playback/CallState.h"
#include "playback/parts/EndRules.h"
#include "playback/parts/LocalSound.h"
#include "playback/parts/PartFiles.h"
#include "util/Log.h"
#include "util/text/TextUtil.h"

namespace parlix {
namespace {

constexpr char kLocalFailed[] = "failed to play audio locally";

struct PlayingFile {
  HWND timerWindow = nullptr;
  bool playing = false;
  uint32_t callUid = 0;  // 0: local
  FileEnd end;
  DWORD startTick = 0;
  int32_t errorBaseline = 0;
  // The counter changed after the baseline window; the file ends once it can
  // have been heard.
  bool endSeen = false;
  uint32_t pollPeriodMs = 0;  // of the running timer; 0: none runs
};
PlayingFile g_file;

void SetPollTimer(uint32_t periodMs) {
  if (periodMs == g_file.pollPeriodMs) return;
  SetTimer(g_file.timerWindow, kPlaybackTimerId, periodMs, nullptr);
  g_file.pollPeriodMs = periodMs;
}

void StopPollTimer() {
  KillTimer(g_file.timerWindow, kPlaybackTimerId);
  g_file.pollPeriodMs = 0;
}

void StartPlaying(uint32_t callUid, const FileEnd& end, int32_t errorBaseline) {
  g_file.playing = true;
  g_file.callUid = callUid;
  g_file.end = end;
  g_file.errorBaseline = errorBaseline;
  g_file.endSeen = false;
  g_file.startTick = GetTickCount();
  g_file.pollPeriodMs = 0;  // a new file: always (re)start the timer
  SetPollTimer(PollPeriodMs(g_file.end, 0));
}

enum class CallOutcome { Playing, Local, Failed, Gone };

CallOutcome PlayIntoCall(const std::wstring& name, uint32_t uid, uint32_t& playedInto,
                         int32_t& baseline, std::string& error) {
  const PlayAudioFileResult result = PlayFileIntoCall(WideToUtf8(name), uid);
  if (result.code == kHostOk) {
    playedInto = result.uid;
    baseline = result.audioErrorCount;
    return CallOutcome::Playing;
  }
  // -5 without a text: a host that cannot play into calls.
  if (result.code == kHostNotAvailable && result.error.empty()) return CallOutcome::Local;
  // Refused because the call has gone, its "CLOSED" still on its way.
  if (CallHasGone(uid)) return CallOutcome::Gone;
  error = result.error;
  return CallOutcome::Failed;
}

}  // namespace

void StartPartPlayer(HWND timerWindow) { g_file.timerWindow = timerWindow; }

PartStart StartPart(const std::shared_ptr<const SpokenText>& speech, size_t index, uint32_t uid,
                    uint32_t& playedInto, std::string& error) {
  FileEnd end;
  end.lastPart = IsLastPart(*speech, index);  // decided now: the file is written once
  std::wstring name;
  if (!WritePartFile(speech->parts[index], end.lastPart, name, end.durationMs, error)) {
    return PartStart::Failed;
  }
  playedInto = 0;
  if (uid != 0) {
    int32_t baseline = 0;
    switch (PlayIntoCall(name, uid, playedInto, baseline, error)) {
      case CallOutcome::Playing:
        StartPlaying(playedInto, end, baseline);
        return PartStart::Playing;
      case CallOutcome::Gone:
        return PartStart::CallGone;
      case CallOutcome::Failed:
        return PartStart::Failed;
      case CallOutcome::Local:
        break;
    }
  }
  // The parts may have grown during the host call: read the part again.
  end.local = true;
  if (!PlayPartLocally(speech->parts[index], end.lastPart, end.durationMs)) {
    error = kLocalFailed;
    return PartStart::Failed;
  }
  StartPlaying(0, end, 0);
  return PartStart::Playing;
}

bool PartPlaying() { return g_file.playing; }

PartPoll PollPart() {
  if (!g_file.playing) {
    StopPollTimer();
    return PartPoll::Ended;
  }
  const uint32_t elapsed = GetTickCount() - g_file.startTick;  // wraps harmlessly
  if (g_file.end.local) {
    if (LocalFileEnded(g_file.end, elapsed)) return PartPoll::Ended;
    SetPollTimer(PollPeriodMs(g_file.end, elapsed));
    return PartPoll::Playing;
  }
  int32_t errorCount = 0;
  const int32_t code = HostGetAudioErrorCount(g_file.callUid, errorCount);
  if (code == kHostNotAvailable) return PartPoll::CallGone;
  if (code == kHostOk && elapsed < BaselineWindowMs(g_file.end)) {
    g_file.errorBaseline = errorCount;
  } else if (code == kHostOk && errorCount != g_file.errorBaseline) {
    g_file.endSeen = true;  // the host ran out of our file
  }
  if (g_file.endSeen && elapsed >= EarliestCallEndMs(g_file.end)) return PartPoll::Ended;
  if (CallFileTimedOut(g_file.end, elapsed)) {
    LogMessage("End of playback not reported, assuming finished\n");
    return PartPoll::Ended;
  }
  SetPollTimer(PollPeriodMs(g_file.end, elapsed));
  return PartPoll::Playing;
}

void StopPart() {
  if (!g_file.playing) return;
  StopPollTimer();
  if (g_file.end.local) StopLocalSound();
  g_file.playing = false;
}

}  // namespace parlix
