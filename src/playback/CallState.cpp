#include "playback/CallState.h"

#include "playback/PlaybackController.h"
#include "settings/Settings.h"
#include "util/Log.h"
#include "util/PluginState.h"
#include "util/TextUtil.h"

#include <vector>

namespace parlix {

std::set<uint32_t> KnownCalls;
std::set<uint32_t> SwitchedCalls;
std::set<uint32_t> SidetoneCalls;

namespace {

constexpr char kEstablished[] = "ESTABLISHED";
constexpr char kClosed[] = "CLOSED";

std::string SilenceFileName() { return WideToUtf8(ModuleBaseName) + "_silence.wav"; }

// The host accepted sidetone only on a 0 reply to "state": true; anything
// else (switching off, failures) leaves the call without it.
void SwitchSidetone(uint32_t uid, bool on) {
  const int32_t code = HostSetSidetone(uid, on, GlobalSettings.SidetoneLevel);
  if (code == kHostOk && on) {
    SidetoneCalls.insert(uid);
  } else {
    SidetoneCalls.erase(uid);
  }
}

void OnEstablished(uint32_t uid) {
  KnownCalls.insert(uid);
  // A repeated report for the call being spoken into must not cut the speech.
  if (GlobalSettings.SilenceMicrophone && !IsSpeakingIntoCall(uid)) {
    const PlayAudioFileResult result = PlayFileIntoCall(SilenceFileName(), uid);
    if (result.code != kHostOk) {
      LogMessage("Failed to replace microphone with silence: %s\n", result.error.c_str());
    }
  }
  if (GlobalSettings.Sidetone) SwitchSidetone(uid, true);
}

void OnClosed(uint32_t uid) {
  SwitchedCalls.erase(uid);
  KnownCalls.erase(uid);
  SidetoneCalls.erase(uid);
  if (IsSpeakingIntoCall(uid)) {
    PlaybackQueue.clear();
    FinishPlayback(L" [call ended]");
  }
}

}  // namespace

PlayAudioFileResult PlayFileIntoCall(const std::string& fileName, uint32_t uid) {
  PlayAudioFileResult result = HostPlayAudioFile(fileName, uid);
  if (result.code == kHostOk) SwitchedCalls.insert(result.uid);
  return result;
}

void HandleCallState(const Json::Value& call) {
  const CallInfo info = ReadCallInfo(call);
  if (info.uid == 0) return;
  if (info.stateName == kEstablished) {
    OnEstablished(info.uid);
  } else if (info.stateName == kClosed) {
    OnClosed(info.uid);
  }
}

void ApplyMicrophoneMode(uint32_t uid) {
  if (GlobalSettings.SilenceMicrophone) {
    PlayFileIntoCall(SilenceFileName(), uid);
  } else {
    HostRestoreAudioInput(uid);
  }
}

void ApplySidetone() {
  std::set<uint32_t> calls = KnownCalls;
  calls.insert(SidetoneCalls.begin(), SidetoneCalls.end());
  for (uint32_t uid : calls) {
    if (GlobalSettings.Sidetone) {
      SwitchSidetone(uid, true);
    } else if (SidetoneCalls.count(uid) != 0) {
      SwitchSidetone(uid, false);
    }
  }
}

void TakeOverHostCalls() {
  std::vector<Json::Value> calls;
  if (HostGetCalls(calls) != kHostOk) return;
  for (const Json::Value& call : calls) HandleCallState(call);
}

void RestoreCallsAtStop() {
  for (uint32_t uid : SwitchedCalls) HostRestoreAudioInput(uid);
  SwitchedCalls.clear();
  const std::set<uint32_t> withSidetone = SidetoneCalls;
  for (uint32_t uid : withSidetone) SwitchSidetone(uid, false);
  SidetoneCalls.clear();
  KnownCalls.clear();
}

}  // namespace parlix
