#include "playback/PlaybackController.h"

#include "playback/CallState.h"
#include "settings/CurrentSettings.h"
#include "speech/Wav.h"
#include "util/Log.h"
#include "util/RunningPlugin.h"
#include "util/TextUtil.h"

#include <mmsystem.h>

#include <deque>
#include <map>

namespace parlix {
namespace {

constexpr uint32_t kCallLeadMs = 150;
constexpr uint32_t kLocalLeadMs = 300;
constexpr uint32_t kTailMs = 100;
constexpr uint32_t kLocalGraceMs = 200;      // local items end after duration + 200 ms
constexpr uint32_t kCallTimeoutMs = 5000;    // call items at the latest after duration + 5 s
constexpr uint32_t kBaselineWindowMs = 300;  // the host may count errors while it switches
constexpr size_t kFileNameChars = 16;

constexpr char kWriteFailed[] = "failed to write WAV file to Vrel profile directory: ";
constexpr char kLocalFailed[] = "failed to play audio locally";

// Text and voice name of a speak request whose result has not arrived.
struct PendingText {
  std::wstring text;
  std::wstring voiceName;
};

struct Controller {
  HWND timerWindow = nullptr;
  PlaybackSink sink;
  std::map<uint32_t, PendingText> pending;  // by request id
  std::deque<PlaybackItem> queue;
  PlaybackState state = PlaybackState::Idle;
  PlaybackItem current;
  PlaybackItem lastItem;
  bool hasLastItem = false;
  uint32_t callUid = 0;
  DWORD startTick = 0;
  uint32_t durationMs = 0;
  int32_t errorBaseline = 0;
  int32_t fileCounter = 0;
  // PlaySoundW plays from this image asynchronously: it stays untouched until
  // the sound is stopped.
  std::vector<uint8_t> localImage;
};
Controller g_playback;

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

void StartPollTimer() {
  g_playback.startTick = GetTickCount();
  SetTimer(g_playback.timerWindow, kPlaybackTimerId, kPlaybackTimerMs, nullptr);
}

void StopPollTimer() { KillTimer(g_playback.timerWindow, kPlaybackTimerId); }

void StopLocalSound() {
  PlaySoundW(nullptr, nullptr, 0);
  std::vector<uint8_t>().swap(g_playback.localImage);
}

std::wstring NextFileName() {
  g_playback.fileCounter = (g_playback.fileCounter + 1) % 2;
  wchar_t suffix[kFileNameChars];
  FormatWideText(suffix, kFileNameChars, L"_%d.wav", g_playback.fileCounter);
  return CurrentPaths().moduleBaseName + suffix;
}

// Without a profile directory nothing can be played, not even locally: the
// file is written before the call-or-local decision.
bool WriteItemFile(const std::wstring& name) {
  std::vector<uint8_t> image;
  g_playback.durationMs = BuildPaddedWav(g_playback.current, kCallLeadMs, image);
  const std::wstring& profileDirectory = CurrentPaths().profileDirectory;
  if (!profileDirectory.empty() &&
      WriteFileBytes(profileDirectory + L"\\" + name, image) == kWriteOk) {
    return true;
  }
  ReportError(kWriteFailed + WideToUtf8(profileDirectory));
  return false;
}

// The host's current call when it is one we know, else the lowest known.
uint32_t ChooseCall() {
  uint32_t uid = 0;
  if (HostGetCurrentCall(uid) == kHostOk && KnownCalls().count(uid) != 0) return uid;
  return *KnownCalls().begin();
}

enum class Outcome { Playing, Local, Dropped };

Outcome PlayIntoCall(const std::wstring& name) {
  const PlayAudioFileResult result = PlayFileIntoCall(WideToUtf8(name), ChooseCall());
  if (result.code == kHostOk) {
    g_playback.state = PlaybackState::InCall;
    g_playback.callUid = result.uid;
    g_playback.errorBaseline = result.audioErrorCount;
    return Outcome::Playing;
  }
  // -5 without a text: a host that cannot play into calls.
  if (result.code == kHostNotAvailable && result.error.empty()) return Outcome::Local;
  ReportError(result.error);
  return Outcome::Dropped;
}

bool PlayLocally() {
  g_playback.durationMs = BuildPaddedWav(g_playback.current, kLocalLeadMs, g_playback.localImage);
  const DWORD flags = SND_ASYNC | SND_NODEFAULT | SND_MEMORY;
  if (PlaySoundW(reinterpret_cast<LPCWSTR>(g_playback.localImage.data()), nullptr, flags)) {
    g_playback.state = PlaybackState::Local;
    return true;
  }
  std::vector<uint8_t>().swap(g_playback.localImage);
  ReportError(kLocalFailed);
  return false;
}

// Starts the item just taken from the queue; false when it was dropped.
bool StartCurrentItem() {
  const std::wstring name = NextFileName();
  if (!WriteItemFile(name)) return false;
  Outcome outcome = Outcome::Local;
  if (!KnownCalls().empty()) outcome = PlayIntoCall(name);
  if (outcome == Outcome::Dropped) return false;
  if (outcome == Outcome::Local && !PlayLocally()) return false;
  StartPollTimer();
  return true;
}

void PollCall(uint32_t elapsed) {
  int32_t errorCount = 0;
  const int32_t code = HostGetAudioErrorCount(g_playback.callUid, errorCount);
  if (code == kHostNotAvailable) {  // the call is gone
    DropQueued();
    FinishPlayback(L" [call ended]");
    return;
  }
  if (code == kHostOk && elapsed < kBaselineWindowMs) {
    g_playback.errorBaseline = errorCount;
    return;
  }
  if (code == kHostOk && errorCount != g_playback.errorBaseline) {
    FinishPlayback(nullptr);  // the host ran out of our file
  } else if (elapsed > g_playback.durationMs + kCallTimeoutMs) {
    LogMessage("End of playback not reported, assuming finished\n");
    FinishPlayback(nullptr);
  }
}

void OnLoadResult(const SpeechResult& result) {
  if (result.status == kSpeechDone) {
    ReportEngine(EngineStatus::Loaded);
    return;
  }
  ReportEngine(EngineStatus::Failed, result.error);
  ReportError(result.error);
}

void PlayNext();

void OnSpeakResult(SpeechResult& result) {
  auto pending = g_playback.pending.find(result.id);
  if (pending == g_playback.pending.end()) return;  // dropped by Stop or stop
  const PendingText text = std::move(pending->second);
  g_playback.pending.erase(pending);
  if (result.status == kSpeechDone) {
    g_playback.queue.push_back(
        PlaybackItem{text.text, text.voiceName, std::move(result.samples), result.sampleRate});
    if (g_playback.state == PlaybackState::Idle) PlayNext();
    ReportEngine(EngineStatus::Spoke);
  } else if (result.status != kSpeechCancelled) {
    ReportHistoryLine(VoicePrefix(text.voiceName) + text.text + L" [not spoken]");
    ReportError(result.error);
    ReportEngine(EngineStatus::Failed, result.error);
  }
}

// Starts queued items until one plays or the queue is empty.
void PlayNext() {
  while (g_playback.state == PlaybackState::Idle && !g_playback.queue.empty()) {
    g_playback.current = std::move(g_playback.queue.front());
    g_playback.queue.pop_front();
    g_playback.lastItem = g_playback.current;
    g_playback.hasLastItem = true;
    if (!StartCurrentItem()) g_playback.current = PlaybackItem();
  }
  ReportActivity();
}

}  // namespace

void StartPlayback(HWND timerWindow, const PlaybackSink& sink) {
  g_playback.timerWindow = timerWindow;
  g_playback.sink = sink;
}

void StopPlayback() {
  g_playback.pending.clear();
  g_playback.queue.clear();
  if (g_playback.state == PlaybackState::Local) StopLocalSound();
  StopPollTimer();
  g_playback.state = PlaybackState::Idle;
  g_playback.current = PlaybackItem();
  g_playback.lastItem = PlaybackItem();
  g_playback.hasLastItem = false;
}

void ExpectSpeech(uint32_t id, const std::wstring& text, const std::wstring& voiceName) {
  g_playback.pending[id] = PendingText{text, voiceName};
}

void DropQueued() { g_playback.queue.clear(); }

PlaybackState CurrentPlaybackState() { return g_playback.state; }

bool IsSpeakingIntoCall(uint32_t uid) {
  return g_playback.state == PlaybackState::InCall && g_playback.callUid == uid;
}

const std::wstring& CurrentItemText() { return g_playback.current.text; }

size_t QueuedItemCount() { return g_playback.queue.size(); }

size_t ExpectedSpeechCount() { return g_playback.pending.size(); }

bool HasLastItem() { return g_playback.hasLastItem; }

const std::wstring& LastItemText() { return g_playback.lastItem.text; }

uint32_t BuildPaddedWav(const PlaybackItem& item, uint32_t leadMs, std::vector<uint8_t>& image) {
  const uint32_t rate = static_cast<uint32_t>(item.sampleRate);
  const uint32_t lead = leadMs * rate / 1000;
  const uint32_t tail = rate * kTailMs / 1000;
  std::vector<int16_t> padded;
  padded.reserve(lead + item.samples.size() + tail);
  padded.assign(lead, 0);
  padded.insert(padded.end(), item.samples.begin(), item.samples.end());
  padded.insert(padded.end(), tail, 0);
  BuildWav(padded, item.sampleRate, image);
  if (item.sampleRate <= 0) return 0;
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

void FinishPlayback(const wchar_t* suffix) {
  if (g_playback.state == PlaybackState::Idle) return;
  StopPollTimer();
  if (g_playback.state == PlaybackState::Local) StopLocalSound();
  ReportHistoryLine(VoicePrefix(g_playback.current.voiceName) + g_playback.current.text +
                    (suffix != nullptr ? suffix : L""));
  const PlaybackState oldState = g_playback.state;
  const uint32_t oldUid = g_playback.callUid;
  g_playback.state = PlaybackState::Idle;
  g_playback.current = PlaybackItem();
  if (!g_playback.queue.empty()) PlayNext();
  // With silencing on, the finished file leaves the call silent by itself.
  if (oldState == PlaybackState::InCall && !CurrentSettings().SilenceMicrophone &&
      suffix == nullptr && !IsSpeakingIntoCall(oldUid)) {
    HostRestoreAudioInput(oldUid);
  }
  ReportActivity();
}

void StopSpeaking() {
  CancelSpeech();
  g_playback.pending.clear();
  g_playback.queue.clear();
  if (g_playback.state != PlaybackState::Idle) {
    const PlaybackState oldState = g_playback.state;
    const uint32_t oldUid = g_playback.callUid;
    FinishPlayback(L" [stopped]");
    // Cuts the speech off in the call: silence or the microphone again.
    if (oldState == PlaybackState::InCall) ApplyMicrophoneMode(oldUid);
  }
  ReportActivity();
}

void RepeatLast() {
  if (g_playback.hasLastItem) {
    g_playback.queue.push_back(g_playback.lastItem);
    if (g_playback.state == PlaybackState::Idle) PlayNext();
  }
  ReportActivity();
}

void PollPlayback() {
  if (g_playback.state == PlaybackState::Idle) {
    StopPollTimer();
    return;
  }
  const uint32_t elapsed = GetTickCount() - g_playback.startTick;  // wraps harmlessly
  if (g_playback.state == PlaybackState::Local) {
    if (elapsed >= g_playback.durationMs + kLocalGraceMs) FinishPlayback(nullptr);
    return;
  }
  PollCall(elapsed);
}

}  // namespace parlix
