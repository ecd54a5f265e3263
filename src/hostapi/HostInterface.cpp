#include "hostapi/HostInterface.h"

#include "util/Json.h"
#include "util/Log.h"

#include <windows.h>

#include <atomic>
#include <string>

namespace parlix {

namespace {

// Read from any thread (the log sink), written on attach and detach.
std::atomic<HostApi*> g_hostApi{nullptr};
// Threads inside ForwardToHostLog; detaching waits until none is, so that no
// thread is still calling into a table the host frees after unload.
std::atomic<int32_t> g_forwardingThreads{0};

constexpr int32_t kLogOffset = 8;          // offsetof(HostApi, log)
constexpr int32_t kCallMethodOffset = 12;  // offsetof(HostApi, callMethod)
constexpr int32_t kFreeResultOffset = 16;  // offsetof(HostApi, freeResult)

// A callback can be used only when the host's table covers it.
bool Covers(const HostApi* api, int32_t offset) { return api->size >= offset + 4; }

// The count goes up before the table is read (both sequentially consistent):
// either DetachHost sees this thread counted and waits for it, or this thread
// sees the table already cleared.
void ForwardToHostLog(const char* line) {
  g_forwardingThreads.fetch_add(1);
  HostApi* api = g_hostApi.load();
  if (api != nullptr && Covers(api, kLogOffset) && api->log != nullptr) {
    api->log(api->context, line);
  } else if (api == nullptr) {
    OutputDebugStringA(line);  // detached meanwhile: as without a host
  }
  g_forwardingThreads.fetch_sub(1);
}

// A host's log function may hand the line to its UI thread with SendMessage
// while that thread waits here, so sent messages are served meanwhile.
void WaitForLogForwarders() {
  while (g_forwardingThreads.load() != 0) {
    MsgWaitForMultipleObjectsEx(0, nullptr, 1, QS_SENDMESSAGE, 0);
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

}  // namespace

void AttachHost(HostApi* hostApi) {
  g_hostApi.store(hostApi);
  SetLogSink(&ForwardToHostLog);
}

// The sink goes first, so a line logged from another thread meanwhile reaches
// the debugger output; a thread already forwarding is waited for.
void DetachHost() {
  SetLogSink(nullptr);
  g_hostApi.store(nullptr);
  WaitForLogForwarders();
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
