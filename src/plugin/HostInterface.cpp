#include "plugin/HostInterface.h"

#include "util/Json.h"
#include "util/TextUtil.h"

#include <windows.h>

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <string>

namespace parlix {

namespace {

// Read from any thread (LogMessage), written on attach and detach.
std::atomic<HostApi*> g_hostApi{nullptr};
std::atomic<LogSinkFn> g_logSink{nullptr};

constexpr int32_t kLogOffset = 8;          // offsetof(HostApi, log)
constexpr int32_t kCallMethodOffset = 12;  // offsetof(HostApi, callMethod)
constexpr int32_t kFreeResultOffset = 16;  // offsetof(HostApi, freeResult)
constexpr size_t kLogBufferBytes = 2048;
constexpr char kLogPrefix[] = "Parlix: ";

// A callback can be used only when the host's table covers it.
bool Covers(const HostApi* api, int32_t offset) { return api->size >= offset + 4; }

void ForwardToHostLog(const char* line) {
  HostApi* api = g_hostApi.load();
  if (api != nullptr && Covers(api, kLogOffset) && api->log != nullptr) {
    api->log(api->context, line);
  }
}

}  // namespace

void AttachHost(HostApi* hostApi) {
  g_hostApi.store(hostApi);
  g_logSink.store(&ForwardToHostLog);
}

void DetachHost() {
  g_logSink.store(nullptr);
  g_hostApi.store(nullptr);
}

int32_t CallHost(const char* method, const Json::Value& params, Json::Value& reply) {
  reply = Json::Value(Json::objectValue);
  HostApi* api = g_hostApi.load();
  if (api == nullptr || !Covers(api, kCallMethodOffset) || api->callMethod == nullptr) {
    return kHostNotAvailable;
  }
  const std::string paramsText = WriteCompactJson(params);
  char* replyText = nullptr;
  const int32_t code = api->callMethod(api->context, method, paramsText.c_str(), &replyText);
  if (replyText != nullptr) {
    Json::Value parsed;
    // A bad reply is not reported: the reply simply stays an empty object.
    if (ParseJson(replyText, parsed) && IsObjectOrNull(parsed)) reply = parsed;
    if (Covers(api, kFreeResultOffset) && api->freeResult != nullptr) {
      api->freeResult(api->context, replyText);
    }
  }
  return code;
}

const char* HostErrorText(int32_t code) {
  static const char* const kTexts[] = {
      "not available",                          // -5
      "timeout",                                // -4
      "unknown method (Vrel version too old?)",  // -3
      "invalid argument",                       // -2
      "generic error",                          // -1
      "OK",                                     // 0
  };
  if (code < -5 || code > 0) return "unknown error";
  return kTexts[code + 5];
}

void LogMessage(const char* format, ...) {
  char buffer[kLogBufferBytes];
  const size_t prefixLength = sizeof(kLogPrefix) - 1;
  std::memcpy(buffer, kLogPrefix, prefixLength + 1);
  va_list args;
  va_start(args, format);
  FormatTextV(buffer + prefixLength, kLogBufferBytes - prefixLength, format, args);
  va_end(args);
  buffer[kLogBufferBytes - 1] = '\0';
  LogSinkFn sink = g_logSink.load();
  if (sink != nullptr) {
    sink(buffer);
  } else {
    OutputDebugStringA(buffer);
  }
}

}  // namespace parlix
