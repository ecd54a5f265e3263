#include "playback/PlaybackController.h"

#include "playback/CallState.h"
#include "playback/EndRules.h"
#include "settings/CurrentSettings.h"
#include "speech/Wav.h"
#include "util/Log.h"
#include "util/RunningPlugin.h"
#include "util/TextUtil.h"

#include <mmsystem.h>

#include <algorithm>
#include <deque>
#include <map>
#include <utility>

namespace parlix {
namespace {

constexpr size_t kFileNameChars = 16;

constexpr char kWriteFailed[] = "failed to write WAV file to Vrel profile directory: ";
constexpr char kLocalFailed[] = "failed to play audio locally";
constexpr wchar_t kStopped[] = L" [stopped]";
constexpr wchar_t kCallEnded[] = L" [call ended]";
constexpr wchar_t kNotSpoken[] = L" [not spoken]";

struct Controller {
  HWND timerWindow = nullptr;
  PlaybackSink sink;
  // Texts whose last part has not arrived, by request id.
  std::map<uint32_t, std::shared_ptr<SpokenText>> expected;
  std::deque<PlaybackItem> queue;
  // Idle exactly when no text is being spoken.
  PlaybackState state = PlaybackState::Idle;
  PlaybackItem current;  // the text being spoken
  uint32_t callUid = 0;  // the call it plays into; 0: none chosen (yet)
  // One of its parts is playing now; the poll runs.
  bool filePlaying = false;
  FileEnd fileEnd;
  DWORD startTick = 0;
  int32_t errorBaseline = 0;
  uint32_t pollPeriodMs = 0;  // of the running timer; 0: none runs
  int32_t fileCounter = 0;
  // PlaySoundW plays from this image asynchronously: it stays untouched until
  // the sound is stopped.
  std::vector<uint8_t> localImage;
  std::shared_ptr<SpokenText> lastText;  // for Repeat
};
Controller g_playback;

// ---- Reports ------------------------------------------------------------------

void ReportHistoryLine(const std::wstring& text) {
  if (g_playback.sink.historyLine != nullptr) g_playback.sink.historyLine(text);
}

void ReportError(const std::string& error) {
  if (g_playback.sink.historyError != nullptr) g_playback.sink.historyError(error);
}

void ReportEngine(EngineStatus status, const std::string& error = std::string()) {
  if (g_playback.sink.engineStatus != nullptr) g_playback.sink.engineStatus(status, error);
}

void ReportActivity() {
  if (g_playback.sink.activityChanged != nullptr) g_playback.sink.activityChanged();
}

// The text's one history line, then the error that ended it (if any).
void ReportTextEnd(const PlaybackItem& item) {
  ReportHistoryLine(VoicePrefix(item.speech->voiceName) + item.speech->text + item.mark);
  if (!item.error.empty()) ReportError(item.error);
}

// ---- The poll timer -------------------------------------------------------------

void SetPollTimer(uint32_t periodMs) {
  if (periodMs == g_playback.pollPeriodMs) return;
  SetTimer(g_playback.timerWindow, kPlaybackTimerId, periodMs, nullptr);
  g_playback.pollPeriodMs = periodMs;
}

void StartPollTimer() {
  g_playback.startTick = GetTickCount();
  g_playback.pollPeriodMs = 0;  // a new file: always (re)start the timer
  SetPollTimer(PollPeriodMs(g_playback.fileEnd, 0));
}

void StopPollTimer() {
  KillTimer(g_playback.timerWindow, kPlaybackTimerId);
  g_playback.pollPeriodMs = 0;
}

void StopLocalSound() {
  PlaySoundW(nullptr, nullptr, 0);
  std::vector<uint8_t>().swap(g_playback.localImage);
}

// ---- Starting a part ------------------------------------------------------------

std::wstring NextFileName() {
  g_playback.fileCounter = (g_playback.fileCounter + 1) % 2;
  wchar_t suffix[kFileNameChars];
  FormatWideText(suffix, kFileNameChars, L"_%d.wav", g_playback.fileCounter);
  return CurrentPaths().moduleBaseName + suffix;
}

// Without a profile directory nothing can be played, not even locally: the
// file is written before the call-or-local decision.
bool WritePartFile(const std::wstring& name, const SpeechPart& part, std::string& error) {
  std::vector<uint8_t> image;
  g_playback.fileEnd.durationMs =
      BuildPaddedWav(part, LeadMs(false), TailMs(g_playback.fileEnd.lastPart), image);
  const std::wstring& profileDirectory = CurrentPaths().profileDirectory;
  if (!profileDirectory.empty() &&
      WriteFileBytes(profileDirectory + L"\\" + name, image) == kWriteOk) {
    return true;
  }
  error = kWriteFailed + WideToUtf8(profileDirectory);
  return false;
}

// The call for the next part: the one the text already plays into while it
// is still there, else the one it is meant for, else the one a new text
// would take; 0 for local sound.
uint32_t CallForPart() {
  if (KnownCalls().empty()) return 0;
  if (g_playback.state == PlaybackState::InCall && KnownCalls().count(g_playback.callUid) != 0) {
    return g_playback.callUid;
  }
  const uint32_t meant = g_playback.current.speech->intoCall;
  if (meant != 0 && KnownCalls().count(meant) != 0) return meant;
  return CurrentKnownCall();
}

enum class Outcome { Playing, Local, Dropped };

Outcome PlayIntoCall(const std::wstring& name, uint32_t uid, std::string& error) {
  const PlayAudioFileResult result = PlayFileIntoCall(WideToUtf8(name), uid);
  if (result.code == kHostOk) {
    g_playback.state = PlaybackState::InCall;
    g_playback.callUid = result.uid;
    g_playback.errorBaseline = result.audioErrorCount;
    return Outcome::Playing;
  }
  // -5 without a text: a host that cannot play into calls.
  if (result.code == kHostNotAvailable && result.error.empty()) return Outcome::Local;
  error = result.error;
  return Outcome::Dropped;
}

bool PlayLocally(const SpeechPart& part, std::string& error) {
  g_playback.fileEnd.local = true;
  g_playback.fileEnd.durationMs = BuildPaddedWav(part, LeadMs(true),
                                                 TailMs(g_playback.fileEnd.lastPart),
                                                 g_playback.localImage);
  const DWORD flags = SND_ASYNC | SND_NODEFAULT | SND_MEMORY;
  if (PlaySoundW(reinterpret_cast<LPCWSTR>(g_playback.localImage.data()), nullptr, flags)) {
    g_playback.state = PlaybackState::Local;
    g_playback.callUid = 0;
    return true;
  }
  std::vector<uint8_t>().swap(g_playback.localImage);
  error = kLocalFailed;
  return false;
}

// Starts the current text's next part; false (with the error) when it could
// not be played.
bool StartNextPart(std::string& error) {
  PlaybackItem& item = g_playback.current;
  const size_t index = item.nextPart++;
  const SpeechPart& part = item.speech->parts[index];
  // Decided now: the file is written once, whatever arrives later.
  g_playback.fileEnd = FileEnd();
  g_playback.fileEnd.lastPart = IsLastPart(*item.speech, index);
  const std::wstring name = NextFileName();
  if (!WritePartFile(name, part, error)) return false;
  Outcome outcome = Outcome::Local;
  const uint32_t uid = CallForPart();
  if (uid != 0) outcome = PlayIntoCall(name, uid, error);
  if (outcome == Outcome::Dropped) return false;
  if (outcome == Outcome::Local && !PlayLocally(part, error)) return false;
  ++item.played;
  g_playback.filePlaying = true;
  StartPollTimer();
  return true;
}

// ---- Moving through the texts ---------------------------------------------------

void EndCurrentText() {
  ReportTextEnd(g_playback.current);
  g_playback.current = PlaybackItem();
  g_playback.state = PlaybackState::Idle;
  g_playback.callUid = 0;
}

// A part that cannot be played ends its text. Nothing of it heard: it is
// dropped with the error alone, as a text of one part always was; otherwise
// its history line says that the rest was not spoken.
void EndTextAfterFailedPart(const std::string& error) {
  PlaybackItem& item = g_playback.current;
  SkipArrivedParts(item);
  if (item.played == 0) {
    ReportError(error);
    g_playback.current = PlaybackItem();
    g_playback.state = PlaybackState::Idle;
    g_playback.callUid = 0;
    return;
  }
  MarkEnd(item, kNotSpoken);
  item.error = error;
  EndCurrentText();
}

void TakeNextText() {
  g_playback.current = std::move(g_playback.queue.front());
  g_playback.queue.pop_front();
  g_playback.lastText = g_playback.current.speech;
  g_playback.state = PlaybackState::Local;  // until its first part finds a call
  g_playback.callUid = 0;
}

// Starts parts until one plays, or until the text being spoken waits for its
// next part, or until nothing is left. Texts that have played out end here
// with their history line.
void PlayNext() {
  while (!g_playback.filePlaying) {
    if (g_playback.state == PlaybackState::Idle) {
      if (g_playback.queue.empty()) break;
      TakeNextText();
    }
    if (HasNextPart(g_playback.current)) {
      std::string error;
      if (!StartNextPart(error)) EndTextAfterFailedPart(error);
    } else if (IsPlayedOut(g_playback.current)) {
      EndCurrentText();
    } else {
      break;  // its next part is still being synthesised
    }
  }
  ReportActivity();
}

// Plays whatever can play now. A call whose speech is over gets its
// microphone back, unless the text ended marked (Stop and the end of a call
// see to the call themselves), silencing is on (the finished file leaves the
// call silent by itself) or the next text already plays into that call.
void MoveOn(PlaybackState oldState, uint32_t oldUid, bool marked) {
  PlayNext();
  if (oldState == PlaybackState::InCall && oldUid != 0 && !marked &&
      !CurrentSettings().SilenceMicrophone && !IsSpeakingIntoCall(oldUid)) {
    HostRestoreAudioInput(oldUid);
  }
}

void EndFile() {
  if (!g_playback.filePlaying) return;
  StopPollTimer();
  if (g_playback.fileEnd.local) StopLocalSound();
  g_playback.filePlaying = false;
}

// ---- Results ----------------------------------------------------------------------

// The text failed in the library. The parts already heard stand; the part
// playing now plays to its end; the parts not heard yet are dropped.
void OnTextFailed(uint32_t requestId, const SpokenText& speech, const std::string& error) {
  auto queued =
      std::find_if(g_playback.queue.begin(), g_playback.queue.end(),
                   [requestId](const PlaybackItem& item) { return item.requestId == requestId; });
  if (!speech.queued) {  // nothing of it has arrived
    ReportHistoryLine(VoicePrefix(speech.voiceName) + speech.text + kNotSpoken);
    ReportError(error);
  } else if (g_playback.state != PlaybackState::Idle &&
             g_playback.current.requestId == requestId) {
    SkipArrivedParts(g_playback.current);
    MarkEnd(g_playback.current, kNotSpoken);
    g_playback.current.error = error;
  } else if (queued != g_playback.queue.end()) {  // nothing of it was heard
    MarkEnd(*queued, kNotSpoken);
    queued->error = error;
    ReportTextEnd(*queued);
    g_playback.queue.erase(queued);
  }
  ReportEngine(EngineStatus::Failed, error);
}

void OnSpeakResult(SpeechResult& result) {
  auto found = g_playback.expected.find(result.id);
  if (found == g_playback.expected.end()) return;  // dropped by Stop or stop
  const std::shared_ptr<SpokenText> speech = found->second;
  if (result.lastPart) {
    g_playback.expected.erase(found);
    speech->complete = true;
  }
  if (result.status == kSpeechDone && !result.samples.empty()) {
    speech->parts.push_back(SpeechPart{std::move(result.samples), result.sampleRate});
  }
  if (result.status == kSpeechFailed) {
    OnTextFailed(result.id, *speech, result.error);
  } else if (!speech->queued && !speech->parts.empty()) {
    speech->queued = true;
    g_playback.queue.push_back(NewPlaybackItem(speech, result.id));
  }
  if (!g_playback.filePlaying) MoveOn(g_playback.state, g_playback.callUid, false);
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

// ---- The poll -----------------------------------------------------------------------

void PollCall(uint32_t elapsed) {
  int32_t errorCount = 0;
  const int32_t code = HostGetAudioErrorCount(g_playback.callUid, errorCount);
  if (code == kHostNotAvailable) {  // the call is gone
    EndSpeechInLostCall();
    return;
  }
  if (code == kHostOk && elapsed < BaselineWindowMs(g_playback.fileEnd)) {
    g_playback.errorBaseline = errorCount;
  } else if (code == kHostOk && errorCount != g_playback.errorBaseline) {
    FinishPlayback(nullptr);  // the host ran out of our file
    return;
  } else if (CallFileTimedOut(g_playback.fileEnd, elapsed)) {
    LogMessage("End of playback not reported, assuming finished\n");
    FinishPlayback(nullptr);
    return;
  }
  SetPollTimer(PollPeriodMs(g_playback.fileEnd, elapsed));
}

}  // namespace

void StartPlayback(HWND timerWindow, const PlaybackSink& sink) {
  g_playback.timerWindow = timerWindow;
  g_playback.sink = sink;
}

void StopPlayback() {
  EndFile();
  StopPollTimer();
  g_playback.expected.clear();
  g_playback.queue.clear();
  g_playback.state = PlaybackState::Idle;
  g_playback.current = PlaybackItem();
  g_playback.callUid = 0;
  g_playback.lastText.reset();
}

void ExpectSpeech(uint32_t id, const std::wstring& text, const std::wstring& voiceName,
                  uint32_t intoCall) {
  auto speech = std::make_shared<SpokenText>();
  speech->text = text;
  speech->voiceName = voiceName;
  speech->intoCall = intoCall;
  g_playback.expected[id] = std::move(speech);
}

PlaybackState CurrentPlaybackState() { return g_playback.state; }

bool IsSpeakingIntoCall(uint32_t uid) {
  return g_playback.state == PlaybackState::InCall && g_playback.callUid == uid;
}

const std::wstring& CurrentItemText() {
  static const std::wstring kNone;
  return g_playback.state != PlaybackState::Idle ? g_playback.current.speech->text : kNone;
}

size_t QueuedItemCount() { return g_playback.queue.size(); }

size_t ExpectedSpeechCount() {
  size_t count = 0;
  for (const auto& entry : g_playback.expected) {
    if (!entry.second->queued) ++count;
  }
  return count;
}

bool HasLastItem() { return g_playback.lastText != nullptr; }

const std::wstring& LastItemText() {
  static const std::wstring kNone;
  return g_playback.lastText != nullptr ? g_playback.lastText->text : kNone;
}

uint32_t BuildPaddedWav(const SpeechPart& part, uint32_t leadMs, uint32_t tailMs,
                        std::vector<uint8_t>& image) {
  const uint32_t rate = static_cast<uint32_t>(part.sampleRate);
  const uint32_t lead = leadMs * rate / 1000;
  const uint32_t tail = rate * tailMs / 1000;
  std::vector<int16_t> padded;
  padded.reserve(lead + part.samples.size() + tail);
  padded.assign(lead, 0);
  padded.insert(padded.end(), part.samples.begin(), part.samples.end());
  padded.insert(padded.end(), tail, 0);
  BuildWav(padded, part.sampleRate, image);
  if (part.sampleRate <= 0) return 0;
  return static_cast<uint32_t>(static_cast<uint64_t>(padded.size()) * 1000 / rate);
}

std::wstring VoicePrefix(const std::wstring& voiceName) {
  return CurrentSettings().ShowVoiceInHistory ? L"(" + voiceName + L") " : std::wstring();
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

void FinishPlayback(const wchar_t* mark) {
  if (g_playback.state == PlaybackState::Idle) return;
  EndFile();
  const PlaybackState oldState = g_playback.state;
  const uint32_t oldUid = g_playback.callUid;
  if (mark != nullptr) {
    SkipArrivedParts(g_playback.current);
    MarkEnd(g_playback.current, mark);
  }
  MoveOn(oldState, oldUid, mark != nullptr);
  ReportActivity();
}

void EndSpeechInLostCall() {
  if (g_playback.state == PlaybackState::Idle) return;
  // Queued texts that are complete go; those still being generated keep
  // their place for the parts that are still to come.
  for (auto item = g_playback.queue.begin(); item != g_playback.queue.end();) {
    if (item->speech->complete) {
      item = g_playback.queue.erase(item);
      continue;
    }
    if (SkipArrivedParts(*item)) MarkEnd(*item, kCallEnded);
    ++item;
  }
  FinishPlayback(kCallEnded);
  // Parts of the text that are still to come look for a call of their own.
  if (g_playback.state != PlaybackState::Idle && !g_playback.filePlaying) g_playback.callUid = 0;
}

void StopSpeaking() {
  CancelSpeech();
  for (const auto& entry : g_playback.expected) entry.second->complete = true;
  g_playback.expected.clear();
  g_playback.queue.clear();
  if (g_playback.state != PlaybackState::Idle) {
    const PlaybackState oldState = g_playback.state;
    const uint32_t oldUid = g_playback.callUid;
    FinishPlayback(kStopped);
    // Cuts the speech off in the call: silence or the microphone again.
    if (oldState == PlaybackState::InCall && oldUid != 0) ApplyMicrophoneMode(oldUid);
  }
  ReportActivity();
}

void RepeatLast() {
  if (g_playback.lastText != nullptr) {
    g_playback.queue.push_back(NewPlaybackItem(g_playback.lastText, 0));
    if (g_playback.state == PlaybackState::Idle) PlayNext();
  }
  ReportActivity();
}

void PollPlayback() {
  if (!g_playback.filePlaying) {
    StopPollTimer();
    return;
  }
  const uint32_t elapsed = GetTickCount() - g_playback.startTick;  // wraps harmlessly
  if (!g_playback.fileEnd.local) {
    PollCall(elapsed);
  } else if (LocalFileEnded(g_playback.fileEnd, elapsed)) {
    FinishPlayback(nullptr);
  } else {
    SetPollTimer(PollPeriodMs(g_playback.fileEnd, elapsed));
  }
}

}  // namespace parlix
