/*
 * Builds a JSON request for each host method, sends it through CallHost and picks the wanted
 * members out of the reply. CallHost leaves an object or null in the reply even when the call
 * fails, so the readers can run on it without testing the code first. No state is kept between
 * calls, and nothing is retried: a failure reaches the caller as a code, an empty value or an
 * error text.
 */
#include "hostapi/HostMethods.h"

#include "hostapi/HostInterface.h"
#include "util/Log.h"
#include "util/text/TextUtil.h"

#include <cstdlib>

namespace parlix {

uint32_t ReadUid(const Json::Value& object) {
  if (!object.isObject()) return 0;
  const Json::Value& value = object["uid"];
  // Negative numbers and numbers above 4294967295 give 0 as well, so a caller cannot tell a uid of
  // 0 from an absent one.
  return value.isUInt() ? value.asUInt() : 0;
}

int32_t ReadInt(const Json::Value& object, const char* key) {
  if (!object.isObject()) return 0;
  const Json::Value& value = object[key];
  return value.isInt() ? value.asInt() : 0;
}

std::string ReadString(const Json::Value& object, const char* key) {
  if (!object.isObject()) return std::string();
  const Json::Value& value = object[key];
  return value.isString() ? value.asString() : std::string();
}

CallInfo ReadCallInfo(const Json::Value& object) {
  CallInfo call;
  call.uid = ReadUid(object);
  call.stateName = ReadString(object, "stateName");
  return call;
}

static Json::Value EmptyRequest() { return Json::Value(Json::objectValue); }

std::wstring HostGetProfileDirectory() {
  Json::Value reply;
  if (CallHost("GetAppInfo", EmptyRequest(), reply) != kHostOk) return std::wstring();
  return Utf8ToWide(ReadString(reply, "profileDir"));
}

int32_t HostGetCalls(std::vector<Json::Value>& calls) {
  calls.clear();
  Json::Value reply;
  const int32_t code = CallHost("GetCalls", EmptyRequest(), reply);
  if (code != kHostOk) return code;
  // A missing "calls" becomes a null member here, which is no array: the caller then gets code 0
  // with an empty list.
  const Json::Value& list = reply["calls"];
  if (!list.isArray()) return code;
  for (const Json::Value& call : list) {
    if (call.isObject()) calls.push_back(call);
  }
  return code;
}

int32_t HostGetCurrentCall(uint32_t& uid) {
  Json::Value reply;
  const int32_t code = CallHost("GetCallAudioState", EmptyRequest(), reply);
  // Assigned whatever the code is, so a failed call without a usable reply replaces the caller's
  // old value with 0.
  uid = ReadUid(reply);
  return code;
}

int32_t HostGetAudioErrorCount(uint32_t uid, int32_t& audioErrorCount) {
  Json::Value request(Json::objectValue);
  request["uid"] = Json::UInt(uid);
  Json::Value reply;
  const int32_t code = CallHost("GetCallAudioState", request, reply);
  audioErrorCount = ReadInt(reply, "audioErrorCount");
  return code;
}

PlayAudioFileResult HostPlayAudioFile(const std::string& fileName, uint32_t uid) {
  Json::Value request(Json::objectValue);
  request["file"] = fileName;
  if (uid != 0) request["uid"] = Json::UInt(uid);
  Json::Value reply;
  PlayAudioFileResult result;
  result.code = CallHost("PlayAudioFile", request, reply);
  result.error = ReadString(reply, "error");
  if (result.code == kHostOk) {
    result.uid = ReadUid(reply);
    result.audioErrorCount = ReadInt(reply, "audioErrorCount");
  } else if (result.code != kHostNotAvailable && result.error.empty()) {
    // The host's own text takes precedence; this one fills in when it sent none, such as
    // "PlayAudioFile: timeout" for -4.
    result.error = std::string("PlayAudioFile: ") + HostErrorText(result.code);
  }
  return result;
}

void HostRestoreAudioInput(uint32_t uid) {
  Json::Value request(Json::objectValue);
  request["configured"] = true;
  request["uid"] = Json::UInt(uid);
  Json::Value reply;
  CallHost("SetAudioInput", request, reply);
}

int32_t HostSetSidetone(uint32_t uid, bool state, int32_t level) {
  Json::Value request(Json::objectValue);
  request["level"] = Json::Int(level);
  request["state"] = state;
  request["uid"] = Json::UInt(uid);
  Json::Value reply;
  const int32_t code = CallHost("Sidetone", request, reply);
  if (code != kHostOk && code != kHostNotAvailable) {
    LogMessage("Sidetone: %s\n", HostErrorText(code));
  }
  return code;
}

HWND DecodeWindowHandle(const std::string& text) {
  const double value = std::strtod(text.c_str(), nullptr);
  // Text that does not start with a number was read as 0 and ends here, as do negative numbers;
  // the negated test also catches NaN.
  if (!(value > 0.0)) return nullptr;
  // Handles are 32-bit values; anything beyond that cannot name a window.
  if (value >= 4294967296.0) return nullptr;
  // The range check has to come before this cast, because converting a double too large for
  // uint32_t is undefined.
  const uintptr_t handle = static_cast<uintptr_t>(static_cast<uint32_t>(value));
  HWND window = reinterpret_cast<HWND>(handle);
  return IsWindow(window) ? window : nullptr;
}

int32_t HostGetButtonWindow(int32_t buttonId, HWND& window) {
  // The longest script, with an 11-character negative id, takes 35 characters and the closing
  // zero.
  char script[64];
  FormatText(script, sizeof(script), "return GetButtonHandle(%d)", buttonId);
  Json::Value request(Json::objectValue);
  request["async"] = false;
  request["script"] = script;
  Json::Value reply;
  const int32_t code = CallHost("RunScript", request, reply);
  // Code 0 can come with a null window, when the returned text names no existing one, so the
  // window needs its own test.
  window = code == kHostOk ? DecodeWindowHandle(ReadString(reply, "return")) : nullptr;
  return code;
}

}  // namespace parlix
