// The HTTP client's steps against a stand-in WinHTTP: this program's import
// slots of the WinHTTP functions point at recorders that can fail any step
// with any error number. Shows what the real servers cannot: the proxy and
// TLS fallbacks, the time-outs, the request as it is made, the failure text
// of every step and the order in which the handles are closed.
#include "download/HttpClient.h"

#include "ImportPatch.h"
#include "SpeechHarness.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <winhttp.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

using namespace parlix;
using namespace testing_support;

namespace {

// ---- The stand-in ----------------------------------------------------------

// Handles are small numbers; 1 session, 2 connection, 3 request.
HINTERNET Handle(uintptr_t value) { return reinterpret_cast<HINTERNET>(value); }

// Holds both sides of one transfer: the answers a test scripts beforehand (failures, status,
// contentLength, body) and what the fakes note down while HttpGet runs. nextChunk, closed and the
// lists accumulate, so a test that makes several transfers uses a new Recorder for each.
struct Recorder {
  std::map<std::string, DWORD> failures;  // step name -> error number
  std::vector<std::string> calls;
  std::vector<DWORD> openAccess;
  std::vector<DWORD> protocols;
  std::vector<int> timeouts;
  std::wstring agent, host, verb, path;
  INTERNET_PORT port = 0;
  DWORD requestFlags = 0;
  bool defaultsOnly = true;  // no version, referrer, accept types, headers or body
  DWORD status = 200;
  bool statusQueryFails = false;
  std::wstring contentLength;  // empty: no header
  std::vector<std::string> body;  // chunks the reads return
  size_t nextChunk = 0;
  std::vector<uintptr_t> closed;
  // The user presses Cancel while this step blocks.
  std::string cancelDuring;
  std::atomic<int32_t>* cancel = nullptr;

  // Notes the step before deciding its outcome, so failed steps appear in calls too. With failures
  // {"send", 12002}, FakeSendRequest gets true here, returns FALSE, and the code under test reads
  // 12002 from GetLastError. A step without an entry succeeds.
  bool Fails(const std::string& step) {
    calls.push_back(step);
    // The flag is raised before the step returns, so the caller finds it already set when it looks
    // at the outcome, whether that is a failure or data.
    if (step == cancelDuring && cancel != nullptr) cancel->exchange(1);
    const auto found = failures.find(step);
    if (found == failures.end()) return false;
    // Set last, because a further call in between could overwrite the thread's error number.
    SetLastError(found->second);
    return true;
  }
};
// The WinHTTP signatures have no place for a test's own context, so the fakes find their recorder
// through this pointer. It must point to a live Recorder before a transfer starts.
Recorder* g_recorder = nullptr;

// The step name depends on the access type, which lets a test fail the first attempt and let the
// second one through.
HINTERNET WINAPI FakeOpen(LPCWSTR agent, DWORD access, LPCWSTR, LPCWSTR, DWORD) {
  g_recorder->openAccess.push_back(access);
  g_recorder->agent = agent;
  const std::string step = access == WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY ? "open automatic"
                                                                         : "open default";
  return g_recorder->Fails(step) ? nullptr : Handle(1);
}

// An unexpected option or size is refused without a record.
BOOL WINAPI FakeSetOption(HINTERNET, DWORD option, LPVOID buffer, DWORD length) {
  if (option != WINHTTP_OPTION_SECURE_PROTOCOLS || length != sizeof(DWORD)) return FALSE;
  const DWORD value = *static_cast<DWORD*>(buffer);
  g_recorder->protocols.push_back(value);
  // The value 0x2800 is 0x800 and 0x2000 combined; anything else is filed under "protocols 1.2",
  // so the tests compare the recorded values and not just the step names.
  return !g_recorder->Fails(value == 0x2800 ? "protocols 1.2+1.3" : "protocols 1.2");
}

// Bypasses Fails: this step cannot be made to fail and does not show up in calls. The assignment
// keeps only the values of the latest call.
BOOL WINAPI FakeSetTimeouts(HINTERNET, int resolve, int connect, int send, int receive) {
  g_recorder->timeouts = {resolve, connect, send, receive};
  return TRUE;
}

// The arguments are stored before the outcome is decided, so they can be inspected even when the
// step is scripted to fail.
HINTERNET WINAPI FakeConnect(HINTERNET, LPCWSTR host, INTERNET_PORT port, DWORD) {
  g_recorder->host = host;
  g_recorder->port = port;
  return g_recorder->Fails("connect") ? nullptr : Handle(2);
}

// The three optional pointers must be null for a plain request. defaultsOnly is only ever cleared
// by the fakes, so one deviation anywhere in the transfer remains visible at the end.
HINTERNET WINAPI FakeOpenRequest(HINTERNET, LPCWSTR verb, LPCWSTR path, LPCWSTR version,
                                 LPCWSTR referrer, LPCWSTR* types, DWORD flags) {
  g_recorder->verb = verb;
  g_recorder->path = path;
  g_recorder->requestFlags = flags;
  if (version != nullptr || referrer != nullptr || types != nullptr) {
    g_recorder->defaultsOnly = false;
  }
  return g_recorder->Fails("open request") ? nullptr : Handle(3);
}

BOOL WINAPI FakeSendRequest(HINTERNET, LPCWSTR headers, DWORD headersLength, LPVOID body,
                            DWORD bodyLength, DWORD total, DWORD_PTR) {
  if (headers != nullptr || headersLength != 0 || body != nullptr || bodyLength != 0 || total != 0) {
    g_recorder->defaultsOnly = false;
  }
  return !g_recorder->Fails("send");
}

BOOL WINAPI FakeReceiveResponse(HINTERNET, LPVOID) { return !g_recorder->Fails("receive"); }

// Answers two queries: the status as a number and the length as text. A failing status query
// leaves the buffer unwritten, so the caller's own starting value decides what status it sees.
BOOL WINAPI FakeQueryHeaders(HINTERNET, DWORD info, LPCWSTR, LPVOID buffer, LPDWORD length,
                             LPDWORD) {
  if (info == (WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER)) {
    if (g_recorder->statusQueryFails) return FALSE;
    *static_cast<DWORD*>(buffer) = g_recorder->status;
    return TRUE;
  }
  if (info == WINHTTP_QUERY_CONTENT_LENGTH && !g_recorder->contentLength.empty()) {
    // The size is counted in bytes and includes the terminator: L"7" needs (1 + 1) * 2 = 4 bytes,
    // and 40 digits need 82.
    const DWORD bytes = static_cast<DWORD>((g_recorder->contentLength.size() + 1) * sizeof(wchar_t));
    if (*length < bytes) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    memcpy(buffer, g_recorder->contentLength.c_str(), bytes);
    return TRUE;
  }
  // Reached when no length is scripted or another header is asked for; this is the error WinHTTP
  // gives for an absent header.
  SetLastError(ERROR_WINHTTP_HEADER_NOT_FOUND);
  return FALSE;
}

// Hands out one chunk per call and then reports success with 0 bytes, which is how WinHTTP signals
// the end of the body. A chunk counts as used after one read even if toRead cuts it, so scripted
// chunks should stay smaller than the reader's buffer.
BOOL WINAPI FakeReadData(HINTERNET, LPVOID buffer, DWORD toRead, LPDWORD read) {
  // The read that finds the end is recorded as well, so an empty body still leaves a "read" in
  // calls; StatusAndLength relies on that.
  if (g_recorder->Fails("read")) return FALSE;
  *read = 0;
  if (g_recorder->nextChunk < g_recorder->body.size()) {
    const std::string& chunk = g_recorder->body[g_recorder->nextChunk++];
    *read = static_cast<DWORD>(std::min<size_t>(chunk.size(), toRead));
    memcpy(buffer, chunk.data(), *read);
  }
  return TRUE;
}

// Keeps the order of closing and any repetition, so comparing the list catches a leaked handle, a
// double close and a wrong order alike.
BOOL WINAPI FakeCloseHandle(HINTERNET handle) {
  g_recorder->closed.push_back(reinterpret_cast<uintptr_t>(handle));
  return TRUE;
}

// The casts drop the function types, so the compiler cannot notice a fake whose parameters or
// calling convention differ from the real function. The order of the rows matters too:
// originals_[i] belongs to kFakes[i].
const struct {
  const char* name;
  const void* fake;
} kFakes[] = {
    {"WinHttpOpen", reinterpret_cast<const void*>(&FakeOpen)},
    {"WinHttpSetOption", reinterpret_cast<const void*>(&FakeSetOption)},
    {"WinHttpSetTimeouts", reinterpret_cast<const void*>(&FakeSetTimeouts)},
    {"WinHttpConnect", reinterpret_cast<const void*>(&FakeConnect)},
    {"WinHttpOpenRequest", reinterpret_cast<const void*>(&FakeOpenRequest)},
    {"WinHttpSendRequest", reinterpret_cast<const void*>(&FakeSendRequest)},
    {"WinHttpReceiveResponse", reinterpret_cast<const void*>(&FakeReceiveResponse)},
    {"WinHttpQueryHeaders", reinterpret_cast<const void*>(&FakeQueryHeaders)},
    {"WinHttpReadData", reinterpret_cast<const void*>(&FakeReadData)},
    {"WinHttpCloseHandle", reinterpret_cast<const void*>(&FakeCloseHandle)},
};

// Redirects the imports for the length of one test and puts them back afterwards, so other tests
// in the same program reach the real WinHTTP.
class HttpStepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_recorder = &recorder_;
    HMODULE winhttp = GetModuleHandleW(L"winhttp.dll");
    ASSERT_NE(winhttp, nullptr);
    for (const auto& fake : kFakes) {
      ASSERT_TRUE(ReplaceImport(fake.name, fake.fake)) << fake.name;
      // Stored only after the replacement succeeded. If the fourth one fails, the assertion leaves
      // SetUp with three entries, and TearDown restores exactly those three.
      originals_.push_back(reinterpret_cast<const void*>(GetProcAddress(winhttp, fake.name)));
    }
  }
  void TearDown() override {
    // The real functions go back before the recorder pointer is cleared, since a fake called with
    // a null g_recorder would crash.
    for (size_t i = 0; i < originals_.size(); ++i) ReplaceImport(kFakes[i].name, originals_[i]);
    g_recorder = nullptr;
  }

  // Runs a transfer without a cancel flag and keeps the reported length for the test to check.
  ResultCode Get(const std::string& url, std::string& body, std::string& error) {
    // Starts at a value that no test expects, so a contentLength_ of 0 shows that HttpGet wrote
    // it.
    uint64_t length = 99;
    const ResultCode result = HttpGet(url, StringSink, &body, length, nullptr, error);
    contentLength_ = length;
    return result;
  }

  Recorder recorder_;
  std::vector<const void*> originals_;
  uint64_t contentLength_ = 0;
};

TEST_F(HttpStepsTest, MakesThePlainestRequest) {
  // The two chunks have 3 and 4 bytes and match the announced 7, so the body also shows that the
  // reads are joined in order.
  recorder_.body = {"abc", "defg"};
  recorder_.contentLength = L"7";
  // A successful transfer must leave the error text alone, hence the marker.
  std::string body, error = "untouched";
  ASSERT_EQ(Get("https://api.github.com:8443/repos/x?y=1", body, error), ResultCode::Ok);
  EXPECT_EQ(error, "untouched");
  EXPECT_EQ(body, "abcdefg");
  EXPECT_EQ(contentLength_, 7u);
  EXPECT_EQ(recorder_.agent, L"Vrel-Parlix-plugin/1.0");
  EXPECT_EQ(recorder_.openAccess, (std::vector<DWORD>{WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY}));
  EXPECT_EQ(recorder_.protocols, (std::vector<DWORD>{0x2800}));
  EXPECT_EQ(recorder_.timeouts, (std::vector<int>{30000, 30000, 30000, 60000}));
  EXPECT_EQ(recorder_.host, L"api.github.com");
  EXPECT_EQ(recorder_.port, 8443);
  EXPECT_EQ(recorder_.verb, L"GET");
  EXPECT_EQ(recorder_.path, L"/repos/x?y=1");
  EXPECT_EQ(recorder_.requestFlags, static_cast<DWORD>(WINHTTP_FLAG_SECURE));
  EXPECT_TRUE(recorder_.defaultsOnly);
  EXPECT_EQ(recorder_.closed, (std::vector<uintptr_t>{3, 2, 1}));  // the latest first

  // Plain http: no secure flag, the default port.
  Recorder plain;
  // From here the fakes write to the second recorder, so recorder_ keeps the values of the first
  // transfer.
  g_recorder = &plain;
  body.clear();
  ASSERT_EQ(Get("http://github.com/x", body, error), ResultCode::Ok);
  EXPECT_EQ(plain.requestFlags, 0u);
  EXPECT_EQ(plain.port, 80);
  EXPECT_EQ(contentLength_, 0u);  // no Content-Length header
}

// The automatic proxy type is unknown before Windows 8.1; TLS 1.3 is unknown
// to older systems.
TEST_F(HttpStepsTest, Fallbacks) {
  // Each entry fails only the first attempt. The second uses another step name without an entry,
  // so it succeeds, and the recorded lists must show both values in the order tried.
  recorder_.failures = {{"open automatic", ERROR_INVALID_PARAMETER},
                        {"protocols 1.2+1.3", ERROR_INVALID_PARAMETER}};
  std::string body, error;
  ASSERT_EQ(Get("https://github.com/x", body, error), ResultCode::Ok) << error;
  EXPECT_EQ(recorder_.openAccess, (std::vector<DWORD>{WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                                      WINHTTP_ACCESS_TYPE_DEFAULT_PROXY}));
  EXPECT_EQ(recorder_.protocols, (std::vector<DWORD>{0x2800, 0x800}));

  // The TLS 1.2 setting goes on whatever it returns.
  Recorder both;
  both.failures = {{"protocols 1.2+1.3", ERROR_INVALID_PARAMETER},
                   {"protocols 1.2", ERROR_INVALID_PARAMETER}};
  g_recorder = &both;
  ASSERT_EQ(Get("https://github.com/x", body, error), ResultCode::Ok) << error;
  EXPECT_EQ(both.protocols, (std::vector<DWORD>{0x2800, 0x800}));
}

// The closed column lists the handles that existed when the step failed, latest first: a failed
// connect has only the session, {1}, while send, receive and read have all three. With both opens
// failing, the message carries 87 from the second attempt and not 5 from the first. Only some
// error numbers get an explanation: 12175, 12007 and 12029 do, 12002 and 12030 do not.
TEST_F(HttpStepsTest, FailureOfEachStep) {
  const struct {
    const char* name;
    std::map<std::string, DWORD> failures;
    std::string error;
    std::vector<uintptr_t> closed;
  } cases[] = {
      {"no session", {{"open automatic", 5}, {"open default", 87}},
       "WinHttpOpen failed (error 87)", {}},
      {"no connection", {{"connect", 12005}}, "WinHttpConnect failed (error 12005)", {1}},
      {"no request", {{"open request", 12006}}, "WinHttpOpenRequest failed (error 12006)",
       {2, 1}},
      {"send, TLS", {{"send", 12175}},
       "HTTP request failed (error 12175) - TLS error (TLS 1.2 not available?)", {3, 2, 1}},
      {"send, name", {{"send", 12007}},
       "HTTP request failed (error 12007) - no connection to server", {3, 2, 1}},
      {"send, connect", {{"send", 12029}},
       "HTTP request failed (error 12029) - no connection to server", {3, 2, 1}},
      {"send, time-out", {{"send", 12002}}, "HTTP request failed (error 12002)", {3, 2, 1}},
      {"receive, TLS", {{"receive", 12175}},
       "HTTP request failed (error 12175) - TLS error (TLS 1.2 not available?)", {3, 2, 1}},
      {"receive, reset", {{"receive", 12030}}, "HTTP request failed (error 12030)", {3, 2, 1}},
      {"read", {{"read", 12030}}, "receiving data failed (error 12030)", {3, 2, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder recorder;
    recorder.failures = c.failures;
    recorder.body = {"x"};
    g_recorder = &recorder;
    // The old text must be replaced, not extended, by the failure message.
    std::string body, error = "previous";
    EXPECT_EQ(Get("https://github.com/x", body, error), ResultCode::Error);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(recorder.closed, c.closed);
  }
}

// Once Cancel was pressed, whatever a blocked call brings back (a time-out,
// the end of the body, more data) ends the transfer as cancelled.
TEST_F(HttpStepsTest, CancelPressedDuringABlockedCall) {
  const struct {
    const char* name;
    std::string during;
    std::map<std::string, DWORD> failures;
    std::vector<std::string> body;
  } cases[] = {
      {"sending, then a time-out", "send", {{"send", 12002}}, {"x"}},
      {"waiting for the reply, then a reset", "receive", {{"receive", 12030}}, {"x"}},
      {"reading, then a time-out", "read", {{"read", 12002}}, {"x"}},
      {"reading, then the end", "read", {}, {}},
      {"reading, then data", "read", {}, {"x", "y"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The flag starts clear, so the transfer runs up to the chosen step and is not refused at the
    // start.
    std::atomic<int32_t> cancel{0};
    Recorder recorder;
    recorder.failures = c.failures;
    recorder.body = c.body;
    recorder.cancelDuring = c.during;
    recorder.cancel = &cancel;
    g_recorder = &recorder;
    std::string body, error;
    uint64_t length = 0;
    // Called directly because Get passes no cancel flag.
    EXPECT_EQ(HttpGet("https://github.com/x", StringSink, &body, length, &cancel, error),
              ResultCode::Cancelled);
    EXPECT_EQ(error, "cancelled");
    // In the last row the read did deliver "x", but the flag was already set by then, so the chunk
    // must not reach the sink.
    EXPECT_TRUE(body.empty());
    EXPECT_EQ(recorder.closed, (std::vector<uintptr_t>{3, 2, 1}));
  }
}

// A status other than 200 fails in these rows, with the number in the message and a hint added for
// 403. An odd length does not fail the transfer: "12a45" reads as 12, 23 nines become UINT64_MAX,
// and 40 digits do not fit the caller's buffer and count as no length.
TEST_F(HttpStepsTest, StatusAndLength) {
  const struct {
    const char* name;
    DWORD status;
    bool queryFails;
    std::wstring length;
    ResultCode result;
    std::string error;
    uint64_t contentLength;
  } cases[] = {
      {"a failed status query reads as 0", 200, true, L"", ResultCode::Error, "HTTP status 0", 0},
      {"403", 403, false, L"", ResultCode::Error,
       "HTTP status 403 (GitHub API rate limit? try again later)", 0},
      {"302 left by the redirect policy", 302, false, L"", ResultCode::Error, "HTTP status 302", 0},
      {"length", 200, false, L"12345", ResultCode::Ok, "", 12345},
      {"digits up to the first other character", 200, false, L"12a45", ResultCode::Ok, "", 12},
      {"beyond 64 bits saturates", 200, false, L"99999999999999999999999", ResultCode::Ok, "",
       UINT64_MAX},
      {"longer than the buffer: no length", 200, false, std::wstring(40, L'1'), ResultCode::Ok,
       "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder recorder;
    recorder.status = c.status;
    recorder.statusQueryFails = c.queryFails;
    recorder.contentLength = c.length;
    g_recorder = &recorder;
    std::string body, error;
    EXPECT_EQ(Get("https://github.com/x", body, error), c.result);
    EXPECT_EQ(error, c.error);
    // Rows with a bad status expect 0 here, so the length is reset on failure too and does not
    // keep the 99 set in Get.
    EXPECT_EQ(contentLength_, c.contentLength);
    // The body is read only after a good status.
    EXPECT_EQ(std::count(recorder.calls.begin(), recorder.calls.end(), "read") > 0,
              c.result == ResultCode::Ok);
  }
}

// A file that cannot be closed, or a download whose length differs from
// the announcement, fails and leaves no file.
TEST_F(HttpStepsTest, DownloadLengthMismatch) {
  ScratchDir scratch(L"parlix-steps");
  const std::wstring target = scratch / L"voice.part";
  const struct {
    const char* name;
    std::vector<std::string> body;
    std::wstring length;
    ResultCode result;
  } cases[] = {
      {"shorter", {"abc"}, L"4", ResultCode::Error},
      {"longer", {"abcde"}, L"4", ResultCode::Error},
      {"exact", {"ab", "cd"}, L"4", ResultCode::Ok},
      {"no length", {"abcde"}, L"", ResultCode::Ok},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder recorder;
    recorder.body = c.body;
    recorder.contentLength = c.length;
    g_recorder = &recorder;
    std::string error;
    EXPECT_EQ(DownloadToFile("https://github.com/x", target, nullptr, nullptr, nullptr, error),
              c.result);
    EXPECT_EQ(error, c.result == ResultCode::Ok ? "" : "incomplete download");
    EXPECT_EQ(GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES,
              c.result == ResultCode::Ok);
    // Removes the file of a successful row, so the existence check of the next row cannot be
    // satisfied by a leftover.
    DeleteFileW(target.c_str());
  }
}

}  // namespace
