// CallHost, result code texts and logging, against an in-process host table.
#include "hostapi/HostInterface.h"
#include "util/Json.h"
#include "util/Log.h"

#include "FakeHost.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace parlix;
using testing_support::FakeHost;

namespace {

TEST(HostInterface, ErrorTexts) {
  struct Case {
    int32_t code;
    const char* text;
  };
  const Case cases[] = {
      {0, "OK"},
      {-1, "generic error"},
      {-2, "invalid argument"},
      {-3, "unknown method (Vrel version too old?)"},
      {-4, "timeout"},
      {-5, "not available"},
      {-6, "unknown error"},
      {1, "unknown error"},
      {INT32_MIN, "unknown error"},
      {INT32_MAX, "unknown error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_STREQ(HostErrorText(c.code), c.text);
  }
}

TEST(HostInterface, RequestIsCompactWithKeysAscending) {
  FakeHost host;
  host.Reply("M", 0, std::nullopt);
  Json::Value params(Json::objectValue);
  params["uid"] = 5u;
  params["configured"] = true;
  params["text"] = "a\"b";
  Json::Value reply;
  EXPECT_EQ(CallHost("M", params, reply), 0);
  EXPECT_EQ(CallHost("M", Json::Value(Json::objectValue), reply), 0);
  ASSERT_EQ(host.requests().size(), 2u);
  EXPECT_EQ(host.requests()[0].params, "{\"configured\":true,\"text\":\"a\\\"b\",\"uid\":5}");
  EXPECT_EQ(host.requests()[1].params, "{}");
}

TEST(HostInterface, ReplyDecoding) {
  struct Case {
    const char* name;
    int32_t code;
    std::optional<std::string> text;
    Json::Value expected;
  };
  Json::Value object(Json::objectValue);
  object["a"] = 1;
  const Json::Value empty(Json::objectValue);
  std::string nestedObjects;
  for (int i = 0; i < 20000; ++i) nestedObjects += "{\"a\":[";
  const Case cases[] = {
      {"object", 0, std::string("{\"a\":1}"), object},
      {"object with a failure code", -1, std::string("{\"a\":1}"), object},
      {"object with comments", 0, std::string("// note\n{\"a\":1 /* one */}"), object},
      {"null", 0, std::string("null"), Json::Value()},
      {"array", 0, std::string("[1,2]"), empty},
      {"number", 0, std::string("42"), empty},
      {"not JSON", 0, std::string("{broken"), empty},
      {"empty text", 0, std::string(""), empty},
      // The reader throws past its nesting limit; the reply is just not JSON.
      {"nested too deeply", 0, std::string(100000, '['), empty},
      {"nested objects", 0, nestedObjects, empty},
      {"no reply", 0, std::nullopt, empty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    host.Reply("M", c.code, c.text);
    Json::Value reply("stale");
    EXPECT_EQ(CallHost("M", Json::Value(Json::objectValue), reply), c.code);
    EXPECT_EQ(reply, c.expected);
    EXPECT_EQ(host.freed(), host.given()) << "each reply text is released exactly once";
  }
}

TEST(HostInterface, SizeAndNullCallbacksDecideWhatIsUsed) {
  FakeHost host;
  host.Reply("M", 0, std::string("{\"a\":1}"));
  Json::Value reply;

  // No freeResult covered: the reply is still read, never freed by the plug-in.
  host.api().size = 16;
  EXPECT_EQ(CallHost("M", Json::Value(Json::objectValue), reply), 0);
  EXPECT_EQ(reply["a"].asInt(), 1);
  EXPECT_EQ(host.freed(), 0);

  // No callMethod: -5 without touching the host.
  host.api().size = 12;
  const size_t before = host.requests().size();
  EXPECT_EQ(CallHost("M", Json::Value(Json::objectValue), reply), -5);
  host.api().size = 20;
  host.api().callMethod = nullptr;
  EXPECT_EQ(CallHost("M", Json::Value(Json::objectValue), reply), -5);
  EXPECT_EQ(host.requests().size(), before);
  EXPECT_EQ(reply, Json::Value(Json::objectValue));

  // No log callback covered: lines are dropped, nothing crashes.
  host.api().size = 8;
  LogMessage("dropped\n");
  host.api().size = 20;
  host.api().log = nullptr;
  LogMessage("dropped too\n");
  EXPECT_TRUE(host.lines().empty());
}

TEST(HostInterface, LogMessagePrefixesAndCuts) {
  FakeHost host;
  LogMessage("Loaded %s, version %s\n", "C:\\x\\sherpa-onnx-c-api.dll", "1.13.8");
  const std::string longText(3000, 'x');
  LogMessage("%s\n", longText.c_str());
  ASSERT_EQ(host.lines().size(), 2u);
  EXPECT_EQ(host.lines()[0], "Parlix: Loaded C:\\x\\sherpa-onnx-c-api.dll, version 1.13.8\n");
  EXPECT_EQ(host.lines()[1].size(), 2047u);
  EXPECT_EQ(host.lines()[1], "Parlix: " + std::string(2047 - 8, 'x'));
}

TEST(HostInterface, AfterDetachNothingReachesTheHost) {
  FakeHost host;
  LogMessage("attached\n");
  DetachHost();
  LogMessage("detached\n");  // goes to the debugger output
  Json::Value reply;
  EXPECT_EQ(CallHost("M", Json::Value(Json::objectValue), reply), -5);
  EXPECT_EQ(host.lines(), std::vector<std::string>{"Parlix: attached\n"});
  EXPECT_TRUE(host.requests().empty());
}

// A host table whose log function takes its time, as a real host's may
// (it formats, writes a file, or hands the line to its UI thread). A call
// into it that is still running once DetachHost has returned would run on a
// table the host frees right after unload.
struct SlowLogHost {
  HostApi api = {};
  std::atomic<bool> detached{false};
  std::atomic<int> lines{0};
  std::atomic<int> callsAfterDetach{0};
  std::atomic<int> sendsTimedOut{0};
  HWND uiWindow = nullptr;  // when set, each line is handed to it with SendMessage

  SlowLogHost() {
    api.size = sizeof(HostApi);
    api.context = this;
    api.log = &Log;
  }
  static void VREL_STDCALL Log(void* context, const char* /*text*/) {
    auto* host = static_cast<SlowLogHost*>(context);
    if (host->uiWindow != nullptr) {
      DWORD_PTR result = 0;
      if (!SendMessageTimeoutW(host->uiWindow, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result)) {
        host->sendsTimedOut.fetch_add(1);
      }
    } else {
      Sleep(1);
    }
    host->lines.fetch_add(1);
    if (host->detached.load()) host->callsAfterDetach.fetch_add(1);
  }
};

// Threads that log without pause until told to stop.
class LoggingThreads {
 public:
  explicit LoggingThreads(int count) {
    for (int i = 0; i < count; ++i) {
      threads_.emplace_back([this] {
        while (!stop_.load()) LogMessage("busy\n");
      });
    }
  }
  ~LoggingThreads() {
    stop_.store(true);
    for (std::thread& thread : threads_) thread.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

// Detaching while other threads log (the stuck speech worker outlives
// unload and logs): once DetachHost returns, no thread is still inside the
// host's log function and none enters it.
TEST(HostInterface, DetachWaitsForThreadsInsideTheHostsLog) {
  SlowLogHost host;
  {
    LoggingThreads logging(2);
    for (int round = 0; round < 40; ++round) {
      host.detached.store(false);
      AttachHost(&host.api);
      Sleep(3);
      DetachHost();
      host.detached.store(true);
      Sleep(2);
    }
  }
  EXPECT_GT(host.lines.load(), 0) << "the logging threads reached the host";
  EXPECT_EQ(host.callsAfterDetach.load(), 0);
}

// A host whose log function waits for its UI thread (SendMessage) while that
// thread is detaching: the detach serves the sent message instead of
// deadlocking with the logging thread.
TEST(HostInterface, DetachServesAHostLogThatWaitsForTheUiThread) {
  SlowLogHost host;
  host.uiWindow = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  nullptr, nullptr);
  ASSERT_NE(host.uiWindow, nullptr);
  {
    LoggingThreads logging(1);
    for (int round = 0; round < 20; ++round) {
      host.detached.store(false);
      AttachHost(&host.api);
      Sleep(5);  // no messages served here: the logging thread waits in SendMessage
      DetachHost();
      host.detached.store(true);
    }
  }
  DestroyWindow(host.uiWindow);
  EXPECT_GT(host.lines.load(), 0);
  EXPECT_EQ(host.sendsTimedOut.load(), 0);
  EXPECT_EQ(host.callsAfterDetach.load(), 0);
}

}  // namespace
