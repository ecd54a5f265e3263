// The host method wrappers: request texts and reply decoding.
#include "hostapi/HostMethods.h"
#include "util/Json.h"

#include "FakeHost.h"

#include <gtest/gtest.h>

using namespace parlix;
using testing_support::FakeHost;

namespace {

// Each wrapper is called once, and what it sent is compared as method and params pairs in call
// order, so an added, missing or reordered request fails as surely as a wrong text. The return
// codes are ignored here; the later tests check them together with scripted replies.
TEST(HostMethods, RequestTexts) {
  FakeHost host;
  HostGetProfileDirectory();
  std::vector<Json::Value> calls;
  HostGetCalls(calls);
  uint32_t uid = 0;
  HostGetCurrentCall(uid);
  int32_t errors = 0;
  // This uid lies above INT32_MAX (2147483647), so the expected text shows that it is written
  // unsigned; a signed conversion would send -294967296.
  HostGetAudioErrorCount(4000000000u, errors);
  HostPlayAudioFile("Parlix_1.wav", 12);
  // A uid of 0 means no particular call, and the wrapper then leaves the member out instead of
  // sending "uid":0.
  HostPlayAudioFile("Parlix_silence.wav", 0);
  HostRestoreAudioInput(12);
  HostSetSidetone(12, true, 150);
  HWND window = nullptr;
  HostGetButtonWindow(-7, window);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"GetAppInfo", "{}"},
      {"GetCalls", "{}"},
      {"GetCallAudioState", "{}"},
      {"GetCallAudioState", "{\"uid\":4000000000}"},
      {"PlayAudioFile", "{\"file\":\"Parlix_1.wav\",\"uid\":12}"},
      {"PlayAudioFile", "{\"file\":\"Parlix_silence.wav\"}"},
      {"SetAudioInput", "{\"configured\":true,\"uid\":12}"},
      {"Sidetone", "{\"level\":150,\"state\":true,\"uid\":12}"},
      {"RunScript", "{\"async\":false,\"script\":\"return GetButtonHandle(-7)\"}"},
  };
  std::vector<std::pair<std::string, std::string>> sent;
  for (const FakeHost::Request& request : host.requests()) {
    sent.emplace_back(request.method, request.params);
  }
  EXPECT_EQ(sent, expected);
  EXPECT_EQ(host.freed(), host.given());
}

// The wrapper returns only the directory, so a caller sees each failure as an empty string. The
// "failure code" row carries a usable path to show that a non-zero code discards the reply
// whatever it contains.
TEST(HostMethods, ProfileDirectory) {
  struct Case {
    const char* name;
    int32_t code;
    std::optional<std::string> reply;
    std::wstring expected;
  };
  // Backslashes are escaped twice, for C++ and for JSON: four in the source are two in the JSON
  // text and one in the path. In the unicode row the UTF-8 bytes C3 89 and C3 A9 must come out as
  // the single wide characters 00C9 and 00E9.
  const Case cases[] = {
      {"string", 0, std::string("{\"profileDir\":\"C:\\\\Users\\\\A\\\\Vrel\\\\\"}"),
       L"C:\\Users\\A\\Vrel\\"},
      {"unicode", 0, std::string("{\"profileDir\":\"C:\\\\\xC3\x89t\xC3\xA9\"}"), L"C:\\\u00C9t\u00E9"},
      {"number", 0, std::string("{\"profileDir\":5}"), L""},
      {"missing", 0, std::string("{}"), L""},
      {"failure code", -1, std::string("{\"profileDir\":\"C:\\\\x\"}"), L""},
      {"unknown method", -3, std::nullopt, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    host.Reply("GetAppInfo", c.code, c.reply);
    EXPECT_EQ(HostGetProfileDirectory(), c.expected);
  }
}

// The code returned by the host is passed through unchanged, while the list takes only the object
// elements of an array named "calls". Of 1, "x", null, {"uid":3} and [] just one survives. A
// failure code leaves the list empty even if the reply holds calls.
TEST(HostMethods, GetCallsShapes) {
  struct Case {
    const char* name;
    int32_t code;
    std::string reply;
    size_t count;
  };
  const Case cases[] = {
      {"two calls", 0, "{\"calls\":[{\"uid\":1},{\"uid\":2,\"stateName\":\"CLOSED\"}]}", 2},
      {"non-objects skipped", 0, "{\"calls\":[1,\"x\",null,{\"uid\":3},[]]}", 1},
      {"calls is an object", 0, "{\"calls\":{\"uid\":1}}", 0},
      {"no calls member", 0, "{}", 0},
      {"failure", -1, "{\"calls\":[{\"uid\":1}]}", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    host.Reply("GetCalls", c.code, c.reply);
    std::vector<Json::Value> calls;
    EXPECT_EQ(HostGetCalls(calls), c.code);
    EXPECT_EQ(calls.size(), c.count);
  }
}

TEST(HostMethods, CallObjectsReadMistypedMembersAsAbsent) {
  struct Case {
    const char* json;
    uint32_t uid;
    const char* state;
  };
  // A uid is accepted only as a JSON integer from 0 to 4294967295, the largest uint32_t. Thus -7
  // does not wrap to 4294967289, 7.5 is not cut to 7 and the text "7" is not converted. The last
  // row passes a value that is not an object at all.
  const Case cases[] = {
      {"{\"uid\":7,\"stateName\":\"ESTABLISHED\"}", 7, "ESTABLISHED"},
      {"{\"uid\":4294967295,\"stateName\":\"CLOSED\"}", 4294967295u, "CLOSED"},
      {"{\"uid\":\"7\",\"stateName\":1}", 0, ""},
      {"{\"uid\":-7}", 0, ""},
      {"{\"uid\":4294967296}", 0, ""},
      {"{\"uid\":7.5}", 0, ""},
      {"{\"uid\":null,\"stateName\":null}", 0, ""},
      {"{\"uid\":[1],\"stateName\":{\"a\":1}}", 0, ""},
      {"{}", 0, ""},
      {"null", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    Json::Value value;
    // The text has to parse first; otherwise the empty results below could come from a failed
    // parse and not from ReadCallInfo.
    ASSERT_TRUE(ParseJson(c.json, value));
    const CallInfo call = ReadCallInfo(value);
    EXPECT_EQ(call.uid, c.uid);
    EXPECT_EQ(call.stateName, c.state);
  }
}

// Both wrappers send GetCallAudioState and pick their own member from the same reply, so one
// scripted reply serves the two calls.
TEST(HostMethods, AudioStateReplies) {
  FakeHost host;
  host.Reply("GetCallAudioState", 0, std::string("{\"uid\":9,\"audioErrorCount\":-3}"));
  uint32_t uid = 0;
  int32_t errors = 0;
  EXPECT_EQ(HostGetCurrentCall(uid), 0);
  EXPECT_EQ(uid, 9u);
  EXPECT_EQ(HostGetAudioErrorCount(9, errors), 0);
  EXPECT_EQ(errors, -3);
  // The variables still hold 9 and -3 from the first reply, so the zeros expected below show that
  // mistyped members reset the outputs instead of leaving old values behind. The code stays 0,
  // since the call itself succeeded.
  host.Reply("GetCallAudioState", 0, std::string("{\"uid\":\"9\",\"audioErrorCount\":\"3\"}"));
  EXPECT_EQ(HostGetCurrentCall(uid), 0);
  EXPECT_EQ(uid, 0u);
  EXPECT_EQ(HostGetAudioErrorCount(9, errors), 0);
  EXPECT_EQ(errors, 0);
  host.Reply("GetCallAudioState", -5, std::nullopt);
  EXPECT_EQ(HostGetAudioErrorCount(9, errors), -5);
}

// The error text is chosen in steps: a string in the reply's "error" member wins, even with code
// 0; otherwise a failure gets the method name and the text of its code, except -5, which stays
// silent. Success must therefore be read from the code, not from an empty error.
TEST(HostMethods, PlayAudioFileResults) {
  struct Case {
    const char* name;
    int32_t code;
    std::optional<std::string> reply;
    uint32_t uid;
    int32_t errors;
    const char* error;
  };
  const Case cases[] = {
      {"played", 0, std::string("{\"uid\":12,\"audioErrorCount\":4}"), 12, 4, ""},
      {"played without uid", 0, std::string("{}"), 0, 0, ""},
      {"failed without text", -1, std::nullopt, 0, 0, "PlayAudioFile: generic error"},
      {"failed with text", -1, std::string("{\"error\":\"no such call\"}"), 0, 0,
       "no such call"},
      {"timeout", -4, std::string("{}"), 0, 0, "PlayAudioFile: timeout"},
      {"unknown code", 3, std::string("{}"), 0, 0, "PlayAudioFile: unknown error"},
      {"not available", -5, std::nullopt, 0, 0, ""},
      {"not available with text", -5, std::string("{\"error\":\"busy\"}"), 0, 0, "busy"},
      {"error text on success", 0, std::string("{\"uid\":3,\"error\":\"odd\"}"), 3, 0, "odd"},
      {"error not a text", -1, std::string("{\"error\":42}"), 0, 0,
       "PlayAudioFile: generic error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    host.Reply("PlayAudioFile", c.code, c.reply);
    // The uid in the result comes from the reply and not from the 12 passed here: "played without
    // uid" expects 0.
    const PlayAudioFileResult result = HostPlayAudioFile("Parlix_1.wav", 12);
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.uid, c.uid);
    EXPECT_EQ(result.audioErrorCount, c.errors);
    EXPECT_EQ(result.error, c.error);
  }
}

// A code of -5 is passed back without a log line, while other failures give one line with the
// method name and the code's text. The new FakeHost in each round keeps the lines of one row out
// of the next.
TEST(HostMethods, SidetoneFailuresAreLoggedExceptNotAvailable) {
  struct Case {
    int32_t code;
    const char* log;
  };
  const Case cases[] = {
      {0, ""},
      {-5, ""},
      {-1, "Parlix: Sidetone: generic error\n"},
      {-3, "Parlix: Sidetone: unknown method (Vrel version too old?)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    FakeHost host;
    host.Reply("Sidetone", c.code, std::nullopt);
    EXPECT_EQ(HostSetSidetone(1, false, 50), c.code);
    EXPECT_EQ(host.LogText(), c.log);
  }
}

TEST(HostMethods, RunScriptReturnDecoding) {
  // A real window to be named by the host.
  HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  // The host names a window by its handle value as decimal text, so the real handle is turned into
  // that form for the replies.
  const std::string handle = std::to_string(reinterpret_cast<uintptr_t>(window));
  struct Case {
    const char* name;
    int32_t code;
    std::string reply;
    bool found;
  };
  // The fraction is cut and not rounded: the handle followed by .9 still names the same window.
  // Text that yields no existing window gives null with code 0, so a caller has to check the
  // window as well as the code.
  const Case cases[] = {
      {"decimal handle", 0, "{\"return\":\"" + handle + "\"}", true},
      {"with fraction", 0, "{\"return\":\"" + handle + ".9\"}", true},
      {"zero", 0, "{\"return\":\"0\"}", false},
      {"negative", 0, "{\"return\":\"-" + handle + "\"}", false},
      {"not a number", 0, "{\"return\":\"nil\"}", false},
      {"number, not text", 0, "{\"return\":" + handle + "}", false},
      {"not a window", 0, "{\"return\":\"12345678\"}", false},
      {"huge", 0, "{\"return\":\"1e300\"}", false},
      {"failure", -1, "{\"return\":\"" + handle + "\"}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    host.Reply("RunScript", c.code, c.reply);
    // Starting from a non-null value proves that the wrapper clears the output itself in the rows
    // that find nothing.
    HWND found = reinterpret_cast<HWND>(1);
    EXPECT_EQ(HostGetButtonWindow(3, found), c.code);
    EXPECT_EQ(found, c.found ? window : nullptr);
  }
  DestroyWindow(window);
}

}  // namespace
