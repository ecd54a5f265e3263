#include "playback/PlaybackController.h"

#include "playback/CallChoice.h"
#include "playback/CallState.h"
#include "playback/CallTexts.h"
#include "playback/PlaybackReports.h"
#include "playback/TextEnd.h"
#include "playback/cue/TypingCue.h"
#include "util/Log.h"
#include "util/RunningPlugin.h"

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <utility>

namespace parlix {
namespace {

constexpr char kNoWorker[] = "speech engine thread not running";

struct Controller {
  // Texts whose last part has not arrived, by request id.
  std::map<uint32_t, std::shared_ptr<SpokenText>> expected;
  std::deque<PlaybackItem> queue;
  std::optional<PlaybackItem> current;  // the text being spoken
  uint32_t nextSerial = 1;
  // PlayNext runs: a call into it from inside a host call returns at once,
  // and the loop that runs sees what changed.
  bool moving = false;
  std::shared_ptr<SpokenText> lastText;  // for Repeat
};
Controller g_playback;

// ---- Ending texts ---------------------------------------------------------------

// The text being spoken ends (with the mark and error it carries). It is
// taken out first, so that whatever the end does sees playback idle.
void EndCurrentText() {
  if (!g_playback.current) return;
  PlaybackItem item = std::move(*g_playback.current);
  g_playback.current.reset();
  StopPart();
  EndText(std::move(item));
}

// The text being spoken ends here, whatever of it has arrived.
void EndCurrentTextMarked(const wchar_t* mark, const std::string& error = std::string()) {
  if (!g_playback.current) return;
  SkipArrivedParts(*g_playback.current);
  MarkEnd(*g_playback.current, mark);
  if (!error.empty()) g_playback.current->error = error;
  EndCurrentText();
}

// The text being spoken goes without a history line: nothing of it was heard.
void DropCurrentText() {
  g_playback.current->errorOnly = true;
  g_playback.current->error.clear();
  EndCurrentText();
}

// A part that cannot be played ends its text. Nothing of it heard: its error
// alone stands for it, as a text of one part always was; otherwise its
// history line says that the rest was not spoken.
void EndCurrentTextAfterFailedPart(const std::string& error) {
  if (g_playback.current->played == 0) g_playback.current->errorOnly = true;
  EndCurrentTextMarked(kNotSpokenMark, error);
}

// ---- Moving through the texts ---------------------------------------------------

void Enqueue(PlaybackItem item) {
  item.queuedAt = HostEventsNumbered();
  g_playback.queue.push_back(std::move(item));
}

void TakeNextText() {
  g_playback.current = std::move(g_playback.queue.front());
  g_playback.queue.pop_front();
  g_playback.current->serial = g_playback.nextSerial++;
  g_playback.current->callUid = 0;  // until its first part finds a call
  g_playback.lastText = g_playback.current->speech;
}

// The call for the text's next part: the one it already plays into, else the
// one it is meant for while that is established, else the one a new text
// would take; 0 for local sound.
uint32_t CallForNextPart() {
  const uint32_t uid = g_playback.current->callUid;
  if (uid != 0) return uid;
  const uint32_t meant = g_playback.current->speech->intoCall;
  return meant != 0 && KnownCalls().count(meant) != 0 ? meant : ChooseCall();
}

// A text meant for one call goes into that call or nowhere: it ends when the
// call is not there, and goes unheard when it comes too late for it. True
// when it may start.
bool MayStartInMeantCall() {
  const uint32_t meant = MeantCall(*g_playback.current);
  if (meant == 0 || g_playback.current->played != 0) return true;
  if (KnownCalls().count(meant) == 0) {
    EndCurrentTextMarked(kCallEndedMark);
    return false;
  }
  if (CallTextMayStart(meant)) return true;
  LogMessage("Speech for call %u dropped: not started within %u s of the call\n", meant,
             kCallTextStartMs / 1000);
  DropCurrentText();
  return false;
}

// Starts the next part of the text being spoken, or ends the text when it
// cannot be played. Only copies are kept across the host calls inside.
void StartNextPart() {
  if (!MayStartInMeantCall()) return;
  const std::shared_ptr<const SpokenText> speech = g_playback.current->speech;
  const uint32_t serial = g_playback.current->serial;
  const size_t index = g_playback.current->nextPart++;
  const uint32_t uid = CallForNextPart();
  // The text counts as speaking into the call before the host is asked: a
  // host may dispatch messages inside "PlayAudioFile", and nothing handled
  // there (the typing sound's timer) may replace the file that has just
  // started.
  const uint32_t before = g_playback.current->callUid;
  g_playback.current->callUid = uid;
  uint32_t playedInto = 0;
  std::string error;
  const PartStart outcome = StartPart(speech, index, uid, playedInto, error);
  if (!g_playback.current || g_playback.current->serial != serial) {
    StopPart();  // the text ended meanwhile
    return;
  }
  g_playback.current->callUid = before;
  switch (outcome) {
    case PartStart::Playing:
      ++g_playback.current->played;
      g_playback.current->callUid = playedInto;
      return;
    case PartStart::Failed:
      EndCurrentTextAfterFailedPart(error);
      return;
    case PartStart::CallGone:
      break;
  }
  // The call is forgotten as if its "CLOSED" had come: a text that played
  // into it ends there; one that had not started tries the part again
  // elsewhere.
  const bool started = before != 0;
  ForgetCall(uid);
  if (!started && g_playback.current && g_playback.current->serial == serial) {
    g_playback.current->nextPart = index;
  }
}

// Starts parts until one plays, or until the text being spoken waits for its
// next part, or until nothing is left. Texts that have played out end here
// with their history line.
void PlayNext() {
  if (g_playback.moving) return;
  g_playback.moving = true;
  while (!PartPlaying()) {
    if (!g_playback.current) {
      if (g_playback.queue.empty()) break;
      TakeNextText();
    }
    if (HasNextPart(*g_playback.current)) {
      StartNextPart();
    } else if (IsPlayedOut(*g_playback.current)) {
      EndCurrentText();
    } else {
      break;  // its next part is still being synthesised
    }
  }
  g_playback.moving = false;
  GiveBackDueMicrophones();
  ReportActivity();
}

// ---- Results ----------------------------------------------------------------------

// The text failed in the library. The parts already heard stand; the part
// playing now plays to its end; the parts not heard yet are dropped.
void OnTextFailed(uint32_t requestId, const std::shared_ptr<SpokenText>& speech,
                  const std::string& error) {
  if (!speech->queued) {  // nothing of it has arrived
    PlaybackItem item = NewPlaybackItem(speech, requestId);
    MarkEnd(item, kNotSpokenMark);
    item.error = error;
    EndText(std::move(item));
  } else if (g_playback.current && g_playback.current->requestId == requestId) {
    SkipArrivedParts(*g_playback.current);
    MarkEnd(*g_playback.current, kNotSpokenMark);
    g_playback.current->error = error;
  } else {
    auto queued = std::find_if(
        g_playback.queue.begin(), g_playback.queue.end(),
        [requestId](const PlaybackItem& item) { return item.requestId == requestId; });
    if (queued == g_playback.queue.end()) return;
    PlaybackItem item = std::move(*queued);  // nothing of it was heard
    g_playback.queue.erase(queued);
    MarkEnd(item, kNotSpokenMark);
    item.error = error;
    EndText(std::move(item));
  }
  ReportEngine(EngineStatus::Failed, error);
}

// Takes a part of a text's speech without starting anything; false when
// nobody expects it.
bool AcceptPart(SpeechResult& result) {
  auto found = g_playback.expected.find(result.id);
  if (found == g_playback.expected.end()) return false;  // dropped by Stop or stop
  const std::shared_ptr<SpokenText> speech = found->second;
  if (speech->complete) {  // its text has ended; its synthesis was stopped
    g_playback.expected.erase(found);
    return false;
  }
  if (result.lastPart) {
    g_playback.expected.erase(found);
    speech->complete = true;
    speech->whole = result.status == kSpeechDone;
  }
  if (result.status == kSpeechDone && !result.samples.empty()) {
    speech->parts.push_back(SpeechPart{std::move(result.samples), result.sampleRate});
  }
  if (result.status == kSpeechFailed) {
    OnTextFailed(result.id, speech, result.error);
  } else if (!speech->queued && !speech->parts.empty()) {
    speech->queued = true;
    Enqueue(NewPlaybackItem(speech, result.id));
  }
  return true;
}

void OnSpeakResult(SpeechResult& result) {
  if (!AcceptPart(result)) return;
  PlayNext();
  if (result.status == kSpeechDone) ReportEngine(EngineStatus::Spoke);
}

void OnLoadResult(const SpeechResult& result) {
  if (result.status == kSpeechDone) {
    ReportEngine(EngineStatus::Loaded);
    return;
  }
  ReportEngine(EngineStatus::Failed, result.error);
  ReportError(result.error);
}

}  // namespace

void StartPlayback(HWND timerWindow, const PlaybackSink& sink) {
  StartPartPlayer(timerWindow);
  InstallPlaybackSink(sink);
}

void StopPlayback() {
  StopPart();
  g_playback.expected.clear();
  g_playback.queue.clear();
  g_playback.current.reset();
  g_playback.lastText.reset();
  ForgetDueMicrophones();
}

void ExpectSpeech(uint32_t id, const std::wstring& text, const std::wstring& voiceName) {
  auto speech = std::make_shared<SpokenText>();
  speech->text = text;
  speech->voiceName = voiceName;
  speech->requestId = id;
  g_playback.expected[id] = std::move(speech);
}

void ExpectSpeech(uint32_t id, const std::wstring& text, const std::wstring& voiceName,
                  const SpeechRequest& request, uint32_t intoCall) {
  ExpectSpeech(id, text, voiceName);
  g_playback.expected[id]->request = std::make_shared<const SpeechRequest>(request);
  g_playback.expected[id]->intoCall = intoCall;
}

PlaybackState CurrentPlaybackState() {
  if (!g_playback.current) return PlaybackState::Idle;
  return g_playback.current->callUid != 0 ? PlaybackState::InCall : PlaybackState::Local;
}

bool IsSpeakingIntoCall(uint32_t uid) {
  return g_playback.current && g_playback.current->callUid == uid;
}

const std::wstring& CurrentItemText() {
  static const std::wstring kNone;
  return g_playback.current ? g_playback.current->speech->text : kNone;
}

size_t QueuedItemCount() { return g_playback.queue.size(); }

size_t ExpectedSpeechCount() {
  size_t count = 0;
  for (const auto& entry : g_playback.expected) {
    if (!entry.second->queued && !entry.second->complete) ++count;
  }
  return count;
}

bool HasLastItem() { return g_playback.lastText != nullptr; }

const std::wstring& LastItemText() {
  static const std::wstring kNone;
  return g_playback.lastText != nullptr ? g_playback.lastText->text : kNone;
}

void HandleSpeechResult(std::unique_ptr<SpeechResult> result) {
  if (!IsPluginStarted()) return;
  if (result->kind == kRequestLoad) {
    OnLoadResult(*result);
  } else if (result->kind == kRequestSpeak) {
    OnSpeakResult(*result);
  }
  ReportActivity();
}

void HandOverSpeech(uint32_t id, const std::wstring& text, const std::wstring& voiceName,
                    const SpeechRequest& request, uint32_t intoCall,
                    std::vector<std::unique_ptr<SpeechResult>> parts) {
  if (!IsPluginStarted()) return;
  ExpectSpeech(id, text, voiceName, request, intoCall);
  bool spoke = false;
  for (std::unique_ptr<SpeechResult>& part : parts) {
    part->id = id;
    if (AcceptPart(*part) && part->status == kSpeechDone) spoke = true;
  }
  PlayNext();
  if (spoke) ReportEngine(EngineStatus::Spoke);
  ReportActivity();
}

void EndSpeechForCall(uint32_t uid, uint32_t endedAt) {
  if (uid == 0) return;
  if (IsSpeakingIntoCall(uid)) {
    DropTextsOfLostCall(g_playback.queue, endedAt);
    // Words meant for that caller reach no other: the text ends here.
    EndCurrentTextMarked(kCallEndedMark);
  }
  // Nor do the texts meant for that call.
  if (g_playback.current && MeantCall(*g_playback.current) == uid) {
    EndCurrentTextMarked(kCallEndedMark);
  }
  for (PlaybackItem& item : TakeTextsMeantFor(uid, g_playback.queue, g_playback.expected)) {
    EndText(std::move(item));
  }
  PlayNext();
}

void StopSpeaking() {
  CancelSpeech();
  for (const auto& entry : g_playback.expected) entry.second->complete = true;
  g_playback.expected.clear();
  g_playback.queue.clear();
  EndCurrentTextMarked(kStoppedMark);
  SilenceTypingCue();  // Stop silences the call, the typing sound too
  ReportActivity();
}

void RepeatLast() {
  const std::shared_ptr<SpokenText> last = g_playback.lastText;
  if (last != nullptr && IsIncomplete(*last) && last->request != nullptr) {
    // What was kept is not the whole text: it is made again.
    const uint32_t id = SubmitSpeechRequest(*last->request);
    if (id == 0) {
      ReportError(kNoWorker);
    } else {
      ExpectSpeech(id, last->text, last->voiceName, *last->request, last->intoCall);
    }
  } else if (last != nullptr) {
    Enqueue(NewPlaybackItem(last, 0));
  }
  PlayNext();
}

void PollPlayback() {
  switch (PollPart()) {
    case PartPoll::Playing:
      return;
    case PartPoll::Ended:
      StopPart();
      PlayNext();
      return;
    case PartPoll::CallGone:
      StopPart();
      if (g_playback.current) ForgetCall(g_playback.current->callUid);
      PlayNext();
      return;
  }
}

}  // namespace parlix
