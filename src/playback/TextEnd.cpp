#include "playback/TextEnd.h"

#include "hostapi/HostMethods.h"
#include "playback/CallState.h"
#include "playback/PlaybackController.h"
#include "playback/PlaybackReports.h"
#include "settings/CurrentSettings.h"
#include "speech/worker/SpeechWorker.h"

#include <set>
#include <string>
#include <utility>

namespace parlix {
namespace {

std::set<uint32_t> g_dueMicrophones;

// Parts of the text may still be on their way: they are not wanted any more,
// so the worker is free for the next text at once.
void StopSynthesis(SpokenText& speech) {
  if (speech.complete) return;
  speech.complete = true;
  if (speech.requestId != 0) CancelSpeechRequest(speech.requestId);
}

void HandBackMicrophone(const PlaybackItem& item) {
  if (item.callUid == 0 || item.mark == kCallEndedMark) return;
  if (item.mark == kStoppedMark) {
    ApplyMicrophoneMode(item.callUid);
  } else if (!CurrentSettings().SilenceMicrophone) {
    // With silencing on the finished file leaves the call silent by itself.
    g_dueMicrophones.insert(item.callUid);
  }
}

}  // namespace

void EndText(PlaybackItem item) {
  SpokenText& speech = *item.speech;
  // A playing that ran out of parts its synthesis never made.
  if (IsIncomplete(speech) && !HasNextPart(item)) MarkEnd(item, kNotSpokenMark);
  StopSynthesis(speech);
  if (!item.errorOnly) ReportHistoryLine(VoicePrefix(speech.voiceName) + speech.text + item.mark);
  if (!item.error.empty()) ReportError(item.error);
  HandBackMicrophone(item);
}

void GiveBackDueMicrophones() {
  // Taken out first: the host calls below may lead back here.
  const std::set<uint32_t> due = g_dueMicrophones;
  g_dueMicrophones.clear();
  for (uint32_t uid : due) {
    if (!IsSpeakingIntoCall(uid)) HostRestoreAudioInput(uid);
  }
}

void ForgetDueMicrophones() { g_dueMicrophones.clear(); }

}  // namespace parlix
