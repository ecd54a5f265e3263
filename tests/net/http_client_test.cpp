// The HTTP client against real servers on a loopback address that the GitHub
// names point to (tests/net/run_with_servers.py): HTTPS with a certificate
// from a test authority trusted only in the test prefix, plain HTTP, status
// codes, redirects, bodies without a length, cut short or reset, refused and
// unresolvable hosts, untrusted certificates, cancellation and the memory
// limit of the listing.
#include "download/HttpClient.h"

#include "DownloadTestSupport.h"
#include "TestSupport.h"
#include "util/text/TextUtil.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

using namespace parlix;
using namespace testing_support;

namespace {

// Initialising this namespace-scope variable runs the registration before main, so the environment
// is known before RUN_ALL_TESTS and its SetUp comes ahead of the first test. GoogleTest takes
// ownership of the object, so nothing here may delete it.
const auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new LocalServerEnvironment);

// A body that is not all the same byte, so a wrong offset shows.
std::string Pattern(size_t size) {
  // The period of 251 is prime and shares no factor with a power of two. Data shifted by 4096
  // bytes, for example, would differ, since 4096 % 251 is 80. A period of 256 would hide that
  // shift.
  std::string text(size, '\0');
  for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>(i % 251);
  return text;
}

// The server's "generate" pattern: byte i is i mod 256.
std::string Generated(size_t size) {
  // Must stay in step with what the server produces for GeneratedRoute, because FetchesIntoMemory
  // compares the received megabyte with this text byte for byte.
  std::string text(size, '\0');
  for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>(i % 256);
  return text;
}

// The redirect answer carries its own body, "moved". A client that passed on the body of the
// redirect instead of the final page would therefore fail the comparison with "the archive".
Json::Value Redirect(const std::string& location, int status = 302) {
  Json::Value route;
  route["status"] = status;
  route["location"] = location;
  route["text"] = "moved";
  return route;
}

// Collects the arguments of every progress call, index by index, so that a test can check them
// after the transfer has returned.
struct ProgressRecord {
  std::vector<uint64_t> done;
  std::vector<uint64_t> expected;
  // When set, it must point to the same flag that is passed to the download as its cancel
  // argument. Null leaves the transfer running.
  std::atomic<int32_t>* cancelAfterFirst = nullptr;
};

// Matches the callback signature of DownloadToFile, with the ProgressRecord travelling as
// userData. The flag is raised on every call, not just the first, so a test that finds exactly one
// entry in done has shown that the client stopped by itself.
void RecordProgress(void* userData, uint64_t done, uint64_t expected) {
  auto* record = static_cast<ProgressRecord*>(userData);
  record->done.push_back(done);
  record->expected.push_back(expected);
  if (record->cancelAfterFirst != nullptr) record->cancelAfterFirst->exchange(1);
}

// Turns the server's log into strings such as "https github.com/asset", in the order of the log.
// Scheme and host are part of the text because redirects may change either one while the path
// stays the same.
std::vector<std::string> RequestedPaths() {
  std::vector<std::string> paths;
  for (const Json::Value& request : LocalServers::Requests()) {
    paths.push_back(request["scheme"].asString() + " " + request["headers"]["Host"].asString() +
                    request["path"].asString());
  }
  return paths;
}

class HttpClientTest : public ::testing::Test {
 protected:
  // The request log is shared by all tests of the process, so each one starts with an empty log;
  // otherwise checks on the number of requests would count those of earlier tests.
  void SetUp() override { LocalServers::ClearRequests(); }

  // Puts the cancel flag last so that it can default to null, whereas HttpGet takes it before the
  // error text. The body is not cleared here, so a caller that reuses one has to clear it first.
  ResultCode Get(const std::string& url, std::string& body, uint64_t& length,
                 std::string& error, CancelFlag cancel = nullptr) {
    return HttpGet(url, StringSink, &body, length, cancel, error);
  }
  std::wstring Target() const { return scratch_ / L"download.bin"; }
  bool TargetExists() const {
    return GetFileAttributesW(Target().c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  std::string TargetContent() const {
    std::string content;
    ReadFileBytes(Target(), content);
    return content;
  }

  // GoogleTest builds a new fixture object for each test, so this member is constructed anew every
  // time and no target path is carried over from another test.
  ScratchDir scratch_{L"parlix-http"};
};

// ---- Memory front end --------------------------------------------------------

TEST_F(HttpClientTest, FetchesIntoMemory) {
  const std::string big = Pattern(300000);
  Json::Value routes;
  routes["/text"] = TextRoute("{\"assets\": []}");
  routes["/big"] = FileRoute("big", big);
  routes["/close"] = FileRoute("big", big, "close");
  routes["/chunked"] = FileRoute("big", big, "chunked");
  routes["/empty"] = TextRoute("");
  routes["/generated"] = GeneratedRoute(1000000);
  ASSERT_TRUE(LocalServers::SetRoutes(routes));
  // An announced length of 0 and a missing Content-Length give the same result, as the empty body
  // and the chunked case show. The value 14 is the byte count of {"assets": []}.
  const struct {
    const char* name;
    std::string url;
    std::string body;
    uint64_t length;  // announced Content-Length; 0 when none
  } cases[] = {
      {"https", "https://api.github.com/text", "{\"assets\": []}", 14},
      {"plain http", "http://github.com/text", "{\"assets\": []}", 14},
      {"several chunks", "https://github.com/big", big, big.size()},
      {"no length, ends with the connection", "https://github.com/close", big, 0},
      {"no length, plain http", "http://github.com/close", big, 0},
      {"chunked", "https://github.com/chunked", big, 0},
      {"empty body", "https://github.com/empty", "", 0},
      {"a megabyte", "https://github.com/generated", Generated(1000000), 1000000},
      {"another name, same server", "https://objects.githubusercontent.com/text",
       "{\"assets\": []}", 14},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The marker text proves that a successful request leaves the caller's error string alone.
    std::string body, error = "untouched";
    // Starts at a value no case expects, so the cases with length 0 pass only if the client really
    // writes the 0.
    uint64_t length = 99;
    EXPECT_EQ(Get(c.url, body, length, error), ResultCode::Ok) << error;
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(body.size(), c.body.size());
    // Compared as a bool so that a mismatch does not print hundreds of kilobytes; the size check
    // before it gives the readable hint.
    EXPECT_TRUE(body == c.body);
    EXPECT_EQ(length, c.length);
  }
}

TEST_F(HttpClientTest, SendsOnlyItsUserAgent) {
  Json::Value routes;
  routes["/agent"] = TextRoute("ok");
  ASSERT_TRUE(LocalServers::SetRoutes(routes));
  std::string body, error;
  uint64_t length = 0;
  ASSERT_EQ(Get("https://api.github.com/agent?x=1", body, length, error), ResultCode::Ok) << error;
  const std::vector<Json::Value> requests = LocalServers::Requests();
  // Has to be an ASSERT, because the checks below index requests[0].
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["method"].asString(), "GET");
  EXPECT_EQ(requests[0]["path"].asString(), "/agent?x=1");  // the query travels with the path
  EXPECT_EQ(requests[0]["headers"]["User-Agent"].asString(), "Vrel-Parlix-plugin/1.0");
  EXPECT_EQ(requests[0]["headers"]["Host"].asString(), "api.github.com");
  EXPECT_FALSE(requests[0]["headers"].isMember("Accept"));
}

TEST_F(HttpClientTest, StatusCodes) {
  Json::Value routes;
  routes["/forbidden"] = TextRoute("{\"message\": \"API rate limit exceeded\"}", 403);
  routes["/gone"] = TextRoute("gone", 410);
  routes["/error"] = TextRoute("oops", 500);
  routes["/created"] = TextRoute("made", 201);
  ASSERT_TRUE(LocalServers::SetRoutes(routes));
  const struct {
    const char* name;
    std::string url;
    std::string error;
  } cases[] = {
      {"403", "https://api.github.com/forbidden",
       "HTTP status 403 (GitHub API rate limit? try again later)"},
      {"404 (no route)", "https://api.github.com/missing", "HTTP status 404"},
      {"404 over http", "http://github.com/missing", "HTTP status 404"},
      {"410", "https://github.com/gone", "HTTP status 410"},
      {"500", "https://github.com/error", "HTTP status 500"},
      {"201 is not 200", "https://github.com/created", "HTTP status 201"},
  };
  // Any status other than 200 counts as an error, even 201. The old error text must be replaced,
  // and the server's error page must not reach the body, which would otherwise be taken for a
  // listing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string body, error = "previous text";
    uint64_t length = 0;
    EXPECT_EQ(Get(c.url, body, length, error), ResultCode::Error);
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(body.empty());
  }
}

// WinHTTP follows redirects by its default policy: across hosts and from
// http to https, but never from https down to http.
TEST_F(HttpClientTest, Redirects) {
  Json::Value routes;
  routes["/asset"] = Redirect("https://objects.githubusercontent.com/blob");
  routes["/relative"] = Redirect("/blob", 301);
  routes["/up"] = Redirect("https://github.com/blob");
  routes["/down"] = Redirect("http://github.com/blob");
  routes["/loop"] = Redirect("https://github.com/loop");
  routes["/blob"] = TextRoute("the archive");
  ASSERT_TRUE(LocalServers::SetRoutes(routes));
  const struct {
    const char* name;
    std::string url;
    ResultCode result;
    std::string error;
    std::vector<std::string> requests;
  } cases[] = {
      {"to another host", "https://github.com/asset", ResultCode::Ok, "",
       {"https github.com/asset", "https objects.githubusercontent.com/blob"}},
      {"relative", "https://github.com/relative", ResultCode::Ok, "",
       {"https github.com/relative", "https github.com/blob"}},
      {"http to https", "http://github.com/up", ResultCode::Ok, "",
       {"http github.com/up", "https github.com/blob"}},
      {"https to http refused", "https://github.com/down", ResultCode::Error,
       "HTTP request failed (error 12156)", {"https github.com/down"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Needed for each case, not just for each test, since the whole log is compared with the
    // requests of this one case. For the refused downgrade the log must end at the https request,
    // which shows that the http address was never contacted.
    LocalServers::ClearRequests();
    std::string body, error;
    uint64_t length = 0;
    EXPECT_EQ(Get(c.url, body, length, error), c.result);
    EXPECT_EQ(error, c.error);
    if (c.result == ResultCode::Ok) {
      EXPECT_EQ(body, "the archive");
    }
    EXPECT_EQ(RequestedPaths(), c.requests);
  }
  // An endless chain ends with an error instead of hanging.
  std::string body, error;
  uint64_t length = 0;
  EXPECT_EQ(Get("https://github.com/loop", body, length, error), ResultCode::Error);
  // rfind with position 0 can match only at the start, so this is a prefix test; the error number
  // that follows is left open.
  EXPECT_EQ(error.rfind("HTTP request failed (error ", 0), 0u) << error;
}

TEST_F(HttpClientTest, ListingOver32MiBIsRefused) {
  Json::Value routes;
  // 40 MiB is 41943040 bytes, 8 MiB above the limit, so the transfer has to be stopped midway.
  routes["/huge"] = GeneratedRoute(40u << 20);
  routes["/limit"] = GeneratedRoute(MaxStringDownload);
  ASSERT_TRUE(LocalServers::SetRoutes(routes));
  std::string body, error;
  uint64_t length = 0;
  EXPECT_EQ(Get("https://api.github.com/huge", body, length, error), ResultCode::Error);
  EXPECT_EQ(error, "failed to store received data");
  // The chunk that crosses the limit is still in the body when the request fails. Before that
  // chunk the size was at most MaxStringDownload, and one chunk adds at most ReadBufferSize, which
  // gives the two bounds.
  EXPECT_GT(body.size(), MaxStringDownload);
  EXPECT_LE(body.size(), MaxStringDownload + ReadBufferSize);
  // Exactly 32 MiB still fits.
  body.clear();
  error.clear();
  EXPECT_EQ(Get("https://api.github.com/limit", body, length, error), ResultCode::Ok) << error;
  EXPECT_EQ(body.size(), MaxStringDownload);
}

TEST_F(HttpClientTest, SinkErrorTextIsKeptWhenAlreadySet) {
  Json::Value routes;
  routes["/text"] = TextRoute("abc");
  ASSERT_TRUE(LocalServers::SetRoutes(routes));
  // A lambda without captures converts to the plain function pointer that HttpGet takes. It
  // ignores its user data, so null can be passed for it.
  auto refuse = [](void*, const uint8_t*, size_t) { return false; };
  // The text is set before the call and stands for a sink that has described its own failure. The
  // general message is filled in only when the string is empty, as the second call shows.
  std::string error = "disk full";
  uint64_t length = 0;
  EXPECT_EQ(HttpGet("https://github.com/text", refuse, nullptr, length, nullptr, error),
            ResultCode::Error);
  EXPECT_EQ(error, "disk full");
  error.clear();
  EXPECT_EQ(HttpGet("https://github.com/text", refuse, nullptr, length, nullptr, error),
            ResultCode::Error);
  EXPECT_EQ(error, "failed to store received data");
}

// ---- Connections that fail -------------------------------------------------

TEST_F(HttpClientTest, ConnectionFailures) {
  // Relies on nothing listening on port 81 of the loopback address.
  const std::string closedPort = "http://github.com:81/x";
  const struct {
    const char* name;
    std::string url;
    std::string error;
  } cases[] = {
      {"name cannot be resolved", "https://parlix-no-such-host.invalid/x",
       "HTTP request failed (error 12007) - no connection to server"},
      {"connection refused", closedPort,
       "HTTP request failed (error 12029) - no connection to server"},
      // The product never turns certificate checks off. (Wine reports
      // both as a secure channel error; Windows says 12175.)
      {"certificate from an untrusted authority", "https://github.com:8443/x",
       "HTTP request failed (error 12157)"},
      {"certificate for another name", "https://github.com:9443/x",
       "HTTP request failed (error 12157)"},
      {"not a URL", "not a url", "invalid URL: not a url"},
      {"other scheme", "ftp://github.com/x", "invalid URL: ftp://github.com/x"},
      {"host name too long", "https://" + std::string(300, 'a') + ".com/x",
       "invalid URL: https://" + std::string(300, 'a') + ".com/x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string body, error;
    // A value other than 0 shows that the length is reset on each of these failures, including a
    // URL that is rejected before any connection is tried.
    uint64_t length = 7;
    EXPECT_EQ(Get(c.url, body, length, error), ResultCode::Error);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(length, 0u);
  }
  // Nothing reached a server: the TLS handshakes failed before any request.
  EXPECT_TRUE(LocalServers::Requests().empty());
}

// Needs neither servers nor the fixture. The hint is appended directly after "(error N)", so it
// brings its own leading " - ", and numbers without a hint give an empty string rather than null.
TEST(ConnectionHint, ByErrorNumber) {
  const struct {
    unsigned long error;
    const char* hint;
  } cases[] = {
      {12175, " - TLS error (TLS 1.2 not available?)"},
      {12007, " - no connection to server"},
      {12029, " - no connection to server"},
      {12002, ""},
      {12030, ""},
      {12045, ""},
      {0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_STREQ(ConnectionHint(c.error), c.hint);
  }
}

// ---- Into a file -----------------------------------------------------------

TEST_F(HttpClientTest, DownloadsIntoAFile) {
  const std::string body = Pattern(200000);
  Json::Value routes;
  routes["/voice.tar.bz2"] = FileRoute("body", body);
  routes["/nolength"] = FileRoute("body", body, "close");
  routes["/empty"] = TextRoute("");
  routes["/long"] = FileRoute("body", body, "long");
  // The server announces 1000 bytes but has 200000 to send, so exactly the first 1000 must end up
  // in the file.
  routes["/long"]["announce"] = 1000;
  ASSERT_TRUE(LocalServers::SetRoutes(routes));
  const struct {
    const char* name;
    std::string url;
    std::string content;
    uint64_t expected;
  } cases[] = {
      {"with Content-Length", "https://github.com/voice.tar.bz2", body, body.size()},
      {"without Content-Length", "https://github.com/nolength", body, 0},
      {"empty", "https://github.com/empty", "", 0},
      // WinHTTP itself stops at the announced length.
      {"longer than announced", "https://github.com/long", body.substr(0, 1000), 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An existing target must be replaced completely. The empty download shows this best, as any
    // byte left of the old text would make the content differ.
    ASSERT_TRUE(WriteTextFile(Target(), "old content that is longer than some bodies"));
    ProgressRecord progress;
    std::string error = "untouched";
    EXPECT_EQ(DownloadToFile(c.url, Target(), RecordProgress, &progress, nullptr, error),
              ResultCode::Ok);
    EXPECT_EQ(error, "untouched");
    EXPECT_TRUE(TargetContent() == c.content);
    // Once per chunk, after it is on disk; never before the first chunk.
    EXPECT_EQ(progress.done.empty(), c.content.empty());
    // The expected total is the same in every call and stays 0 without a Content-Length. The done
    // count is cumulative and strictly rising, so no call may report zero new bytes.
    for (size_t i = 0; i < progress.done.size(); ++i) {
      EXPECT_EQ(progress.expected[i], c.expected);
      if (i > 0) {
        EXPECT_GT(progress.done[i], progress.done[i - 1]);
      }
    }
    // Calling back() on an empty vector is undefined, and the empty download records no calls.
    if (!progress.done.empty()) {
      EXPECT_EQ(progress.done.back(), c.content.size());
    }
  }
}

TEST_F(HttpClientTest, FailedDownloadsLeaveNoFile) {
  Json::Value routes;
  routes["/short"] = GeneratedRoute(300000, "short");
  // Of the 300000 bytes the transfer breaks off after 100000, so there is already partial data
  // that must not remain as a file.
  routes["/short"]["cut"] = 100000;
  routes["/reset"] = GeneratedRoute(300000, "reset");
  routes["/reset"]["cut"] = 100000;
  routes["/forbidden"] = TextRoute("no", 403);
  ASSERT_TRUE(LocalServers::SetRoutes(routes));
  const struct {
    const char* name;
    std::string url;
    std::string error;  // a prefix when it ends with "("
  } cases[] = {
      {"body cut short", "https://github.com/short", "incomplete download"},
      {"body cut short, plain http", "http://github.com/short", "incomplete download"},
      {"connection reset", "https://github.com/reset", "receiving data failed (error "},
      {"connection reset, plain http", "http://github.com/reset", "receiving data failed (error "},
      {"status", "https://github.com/forbidden",
       "HTTP status 403 (GitHub API rate limit? try again later)"},
      {"refused", "http://github.com:81/x",
       "HTTP request failed (error 12029) - no connection to server"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The older file must be gone after every failure, even when the connection was refused and no
    // byte arrived. A caller therefore cannot count on a previous download surviving a failed one.
    ASSERT_TRUE(WriteTextFile(Target(), "an older file"));
    std::string error;
    EXPECT_EQ(DownloadToFile(c.url, Target(), nullptr, nullptr, nullptr, error),
              ResultCode::Error);
    // An expected text that ends in a space, such as "receiving data failed (error ", is matched
    // as a prefix, which leaves the number open. All others must match exactly.
    if (c.error.back() == ' ') {
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    } else {
      EXPECT_EQ(error, c.error);
    }
    EXPECT_FALSE(TargetExists());
  }
}

TEST_F(HttpClientTest, FileThatCannotBeCreatedMakesNoRequest) {
  Json::Value routes;
  routes["/x"] = TextRoute("x");
  ASSERT_TRUE(LocalServers::SetRoutes(routes));
  // The folder "missing" does not exist and the client does not create it, so opening the file
  // fails. The empty request log below proves that the file is opened before the server is
  // contacted.
  const std::wstring path = scratch_ / L"missing\\download.bin";
  std::string error;
  EXPECT_EQ(DownloadToFile("https://github.com/x", path, nullptr, nullptr, nullptr, error),
            ResultCode::Error);
  EXPECT_EQ(error, "cannot create file " + WideToUtf8(path));
  EXPECT_TRUE(LocalServers::Requests().empty());
}

TEST_F(HttpClientTest, Cancellation) {
  Json::Value routes;
  routes["/big"] = GeneratedRoute(2000000);
  ASSERT_TRUE(LocalServers::SetRoutes(routes));

  // Raised before the transfer: the request is made, nothing is read.
  std::atomic<int32_t> cancel{1};
  std::string error;
  EXPECT_EQ(DownloadToFile("https://github.com/big", Target(), nullptr, nullptr, &cancel, error),
            ResultCode::Cancelled);
  EXPECT_EQ(error, "cancelled");
  EXPECT_FALSE(TargetExists());

  // Raised after the first chunk: checked before the next read.
  cancel.exchange(0);
  ProgressRecord progress;
  progress.cancelAfterFirst = &cancel;
  error.clear();
  EXPECT_EQ(DownloadToFile("https://github.com/big", Target(), RecordProgress, &progress, &cancel,
                           error),
            ResultCode::Cancelled);
  EXPECT_EQ(error, "cancelled");
  EXPECT_EQ(progress.done.size(), 1u);
  EXPECT_FALSE(TargetExists());

  // The memory front end likewise.
  std::string body;
  uint64_t length = 0;
  error.clear();
  // The flag is still 1 here, raised by RecordProgress during the download above, so this request
  // is cancelled before anything reaches the body.
  EXPECT_EQ(Get("https://github.com/big", body, length, error, &cancel), ResultCode::Cancelled);
  EXPECT_EQ(error, "cancelled");
  EXPECT_TRUE(body.empty());
}

}  // namespace
