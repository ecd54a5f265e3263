#include "playback/CallState.h"

#include "playback/PlaybackController.h"
#include "settings/CurrentSettings.h"
#include "util/Log.h"
#include "util/RunningPlugin.h"
#include "util/text/TextUtil.h"

#include <windows.h>

#include <atomic>
#include <map>
#include <vector>

namespace parlix {
namespace {

std::set<uint32_t> g_knownCalls;
std::set<uint32_t> g_switchedCalls;
std::set<uint32_t> g_sidetoneCalls;
// When each known call was first reported established (GetTickCount).
std::map<uint32_t, uint32_t> g_establishedAt;
CallSink g_sink;
std::atomic<uint32_t> g_hostEvents{0};  // numbered so far; any thread

constexpr char kEstablished[] = "ESTABLISHED";
constexpr char kClosed[] = "CLOSED";

std::string SilenceFileName() { return WideToUtf8(CurrentPaths().moduleBaseName) + "_silence.wav"; }

// The host accepted sidetone only on a 0 reply to "state": true; anything
// else (switching off, failures) leaves the call without it.
void SwitchSidetone(uint32_t uid, bool on) {
  const int32_t code = HostSetSidetone(uid, on, CurrentSettings().SidetoneLevel);
  if (code == kHostOk && on) {
    g_sidetoneCalls.insert(uid);
  } else {
    g_sidetoneCalls.erase(uid);
  }
}

// True when the call was not known before.
bool OnEstablished(uint32_t uid) {
  const bool added = g_knownCalls.insert(uid).second;
  if (added) g_establishedAt[uid] = GetTickCount();
  // A repeated report for the call being spoken into must not cut the speech.
  if (CurrentSettings().SilenceMicrophone && !IsSpeakingIntoCall(uid)) {
    const PlayAudioFileResult result = PlayFileIntoCall(SilenceFileName(), uid);
    if (result.code != kHostOk) {
      LogMessage("Failed to replace microphone with silence: %s\n", result.error.c_str());
    }
  }
  if (CurrentSettings().Sidetone) SwitchSidetone(uid, true);
  return added;
}

// A call of the "GetCalls" reply is taken over quietly; an event reports a
// newly known call.
void HandleCall(const Json::Value& call, bool report, uint32_t sentAt) {
  const CallInfo info = ReadCallInfo(call);
  if (info.uid == 0) return;
  if (info.stateName == kEstablished) {
    if (OnEstablished(info.uid) && report && g_sink.callEstablished != nullptr) {
      g_sink.callEstablished(info.uid);
    }
  } else if (info.stateName == kClosed) {
    ForgetCall(info.uid, sentAt);
  }
}

}  // namespace

void SetCallSink(const CallSink& sink) { g_sink = sink; }

const std::set<uint32_t>& KnownCalls() { return g_knownCalls; }

const std::set<uint32_t>& SwitchedCalls() { return g_switchedCalls; }

const std::set<uint32_t>& SidetoneCalls() { return g_sidetoneCalls; }

PlayAudioFileResult PlayFileIntoCall(const std::string& fileName, uint32_t uid) {
  PlayAudioFileResult result = HostPlayAudioFile(fileName, uid);
  if (result.code == kHostOk) g_switchedCalls.insert(result.uid);
  return result;
}

uint32_t NumberHostEvent() { return ++g_hostEvents; }

uint32_t HostEventsNumbered() { return g_hostEvents.load(); }

// After everything playback has taken so far.
uint32_t Now() { return HostEventsNumbered() + 1; }

void HandleCallState(const Json::Value& call) { HandleCall(call, true, Now()); }

void HandleCallState(const Json::Value& call, uint32_t sentAt) { HandleCall(call, true, sentAt); }

void ForgetCall(uint32_t uid) { ForgetCall(uid, Now()); }

void ForgetCall(uint32_t uid, uint32_t endedAt) {
  g_switchedCalls.erase(uid);
  g_knownCalls.erase(uid);
  g_sidetoneCalls.erase(uid);
  g_establishedAt.erase(uid);
  EndSpeechForCall(uid, endedAt);
}

bool CallAgeMs(uint32_t uid, uint32_t& ageMs) {
  auto found = g_establishedAt.find(uid);
  if (found == g_establishedAt.end()) return false;
  ageMs = GetTickCount() - found->second;  // unsigned: wraps harmlessly
  return true;
}

void ApplyMicrophoneMode(uint32_t uid) {
  if (CurrentSettings().SilenceMicrophone) {
    PlayFileIntoCall(SilenceFileName(), uid);
  } else {
    HostRestoreAudioInput(uid);
  }
}

void ReapplyMicrophoneMode() {
  const std::set<uint32_t> calls = g_knownCalls;
  for (uint32_t uid : calls) {
    if (!IsSpeakingIntoCall(uid)) ApplyMicrophoneMode(uid);
  }
}

void ApplySidetone() {
  std::set<uint32_t> calls = g_knownCalls;
  // With known calls 3 and 7 and sidetone on 7 alone, switching the setting on sends a request for
  // both, switching it off only one for 7.
  calls.insert(g_sidetoneCalls.begin(), g_sidetoneCalls.end());
  for (uint32_t uid : calls) {
    // Calls that already have sidetone are asked again, so that a changed SidetoneLevel reaches
    // them too.
    if (CurrentSettings().Sidetone) {
      SwitchSidetone(uid, true);
    } else if (g_sidetoneCalls.count(uid) != 0) {
      SwitchSidetone(uid, false);
    }
  }
}

void TakeOverHostCalls() {
  std::vector<Json::Value> calls;
  if (HostGetCalls(calls) != kHostOk) return;
  for (const Json::Value& call : calls) HandleCall(call, false, Now());
}

void RestoreCallsAtStop() {
  for (uint32_t uid : g_switchedCalls) HostRestoreAudioInput(uid);
  g_switchedCalls.clear();
  const std::set<uint32_t> withSidetone = g_sidetoneCalls;
  for (uint32_t uid : withSidetone) SwitchSidetone(uid, false);
  g_sidetoneCalls.clear();
  g_knownCalls.clear();
  g_establishedAt.clear();
}

}  // namespace parlix
