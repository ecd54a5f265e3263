// One wrapper per host method the plug-in calls: request text and reply
// decoding, nothing else (what a reply means for the plug-in's state is the
// caller's business). UI thread only (they go through CallHost).
#pragma once

#include "hostapi/HostApi.h"

#include <windows.h>
#include <json/value.h>

#include <cstdint>
#include <string>
#include <vector>

namespace parlix {

// A call object of a "call_state" event or of the "GetCalls" reply.
struct CallInfo {
  uint32_t uid = 0;
  std::string stateName;
};

// Reply members with their defaults; mistyped members read as absent.
uint32_t ReadUid(const Json::Value& object);
int32_t ReadInt(const Json::Value& object, const char* key);
std::string ReadString(const Json::Value& object, const char* key);
CallInfo ReadCallInfo(const Json::Value& object);

// "GetAppInfo": the host's "profileDir", empty on any failure.
std::wstring HostGetProfileDirectory();

// "GetCalls": code; `calls` gets every element of "calls" that is an object
// (nothing when the code is not 0 or "calls" is not an array).
int32_t HostGetCalls(std::vector<Json::Value>& calls);

// "GetCallAudioState" without uid: the call the host considers current.
int32_t HostGetCurrentCall(uint32_t& uid);
// "GetCallAudioState" with uid: the call's audio error counter.
int32_t HostGetAudioErrorCount(uint32_t uid, int32_t& audioErrorCount);

struct PlayAudioFileResult {
  int32_t code = 0;
  uint32_t uid = 0;              // the call actually played into (code 0)
  int32_t audioErrorCount = 0;   // starting value of its error counter (code 0)
  std::string error;             // UTF-8; empty for success and for -5 without text
};
// "PlayAudioFile" with a file name inside the profile directory; uid 0 names
// no call.
PlayAudioFileResult HostPlayAudioFile(const std::string& fileName, uint32_t uid);

// "SetAudioInput" with "configured": true. The result is not used.
void HostRestoreAudioInput(uint32_t uid);

// "Sidetone"; codes other than 0 and -5 are logged.
int32_t HostSetSidetone(uint32_t uid, bool state, int32_t level);

// "RunScript" with "return GetButtonHandle(id)": the button's window, or null.
int32_t HostGetButtonWindow(int32_t buttonId, HWND& window);
// Decodes a RunScript "return" text into a window handle (null when none).
HWND DecodeWindowHandle(const std::string& text);

}  // namespace parlix
