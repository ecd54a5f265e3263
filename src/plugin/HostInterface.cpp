#include "plugin/HostInterface.h"

#include "util/Json.h"
#include "util/Log.h"

#include <atomic>
#include <string>

namespace parlix {

namespace {

// Read from any thread (the log sink), written on attach and detach.
std::atomic<HostApi*> g_hostApi{nullptr};

constexpr int32_t kLogOffset = 8;          // offsetof(HostApi, log)
constexpr int32_t kCallMethodOffset = 12;  // offsetof(HostApi, callMethod)
constexpr int32_t kFreeResultOffset = 16;  // offsetof(HostApi, freeResult)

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
  SetLogSink(&ForwardToHostLog);
}

// The sink goes first, so a line logged from another thread meanwhile reaches
// the debugger output rather than a table the host is about to free.
void DetachHost() {
  SetLogSink(nullptr);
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

}  // namespace parlix
