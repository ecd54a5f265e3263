// The voice catalogue fetched from the release listing of the local server
// that answers as api.github.com.
#include "download/VoiceCatalogue.h"

#include "DownloadTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

using namespace parlix;
using namespace testing_support;

namespace {

// Serves made-up release listings and checks what FetchVoiceCatalogue makes of them: which assets
// become voices, which request it sends, and which error text each bad reply gives. ServeListing
// installs the reply first, then the test fetches into an empty catalogue. The tests have no
// fixture, so a test that counts requests clears the shared log itself.
const auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new LocalServerEnvironment);

// Ends with a slash, so an asset name can be appended directly to form the expected URL.
const std::string kDownload = "https://github.com/k2-fsa/sherpa-onnx/releases/download/tts-models/";

// A listing shaped like GitHub's, with assets to keep and assets to drop.
const char kListing[] = R"({
  "url": "https://api.github.com/repos/k2-fsa/sherpa-onnx/releases/123",
  "tag_name": "tts-models",
  "assets": [
    {"name": "vits-piper-en_US-lessac-medium.tar.bz2", "size": 67113984,
     "browser_download_url": "https://github.com/k2-fsa/sherpa-onnx/releases/download/tts-models/vits-piper-en_US-lessac-medium.tar.bz2"},
    {"name": "kokoro-multi-lang-v1_0.tar.bz2", "size": 363102051.0,
     "browser_download_url": "https://github.com/k2-fsa/sherpa-onnx/releases/download/tts-models/kokoro-multi-lang-v1_0.tar.bz2"},
    {"name": "vits-piper-en_US-lessac-medium-fp16.tar.bz2", "size": 1,
     "browser_download_url": "https://github.com/k2-fsa/sherpa-onnx/releases/download/tts-models/fp16.tar.bz2"},
    {"name": "vits-evil.tar.bz2", "size": 1,
     "browser_download_url": "http://github.com/k2-fsa/evil.tar.bz2"},
    {"name": "vits-elsewhere.tar.bz2", "size": 1,
     "browser_download_url": "https://github.com.evil.example/x.tar.bz2"},
    {"name": "vits-../../escape.tar.bz2", "size": 1,
     "browser_download_url": "https://github.com/x.tar.bz2"},
    {"name": "kitten-nano-en-v0_2-fp32.tar.bz2",
     "browser_download_url": "https://github.com/k2-fsa/sherpa-onnx/releases/download/tts-models/kitten-nano-en-v0_2-fp32.tar.bz2"},
    {"name": "espeak-ng-data.tar.bz2", "size": 1,
     "browser_download_url": "https://github.com/k2-fsa/sherpa-onnx/releases/download/tts-models/espeak-ng-data.tar.bz2"}
  ]
})";

bool ServeListing(const Json::Value& route) {
  Json::Value routes;
  // The key is the path alone; the host that was asked is checked through the request log.
  routes[ReleaseListingPath] = route;
  return LocalServers::SetRoutes(routes);
}

TEST(FetchVoiceCatalogue, AsksTheReleaseAndKeepsUsableVoices) {
  ASSERT_TRUE(ServeListing(TextRoute(kListing)));
  // Needed for the count of one request below, as other tests in this program fetch the same path.
  LocalServers::ClearRequests();
  std::vector<RemoteVoice> catalogue;
  std::string error = "untouched";
  ASSERT_EQ(FetchVoiceCatalogue(catalogue, nullptr, error), ResultCode::Ok) << error;
  EXPECT_EQ(error, "untouched");
  // Three of the eight assets stay. The others are an fp16 variant, a plain http link, a host that
  // merely begins with github.com, a name containing "../", and the espeak-ng-data archive. The
  // result is sorted by name; the listing has these three in the opposite order.
  ASSERT_EQ(catalogue.size(), 3u);
  EXPECT_EQ(catalogue[0].name, "kitten-nano-en-v0_2-fp32.tar.bz2");
  // This asset has no size in the listing; it is kept and reports 0.
  EXPECT_EQ(catalogue[0].size, 0u);
  EXPECT_EQ(catalogue[1].name, "kokoro-multi-lang-v1_0.tar.bz2");
  // Written as 363102051.0 in the listing, so a size in floating-point form must be accepted too.
  EXPECT_EQ(catalogue[1].size, 363102051u);
  EXPECT_EQ(catalogue[2].name, "vits-piper-en_US-lessac-medium.tar.bz2");
  EXPECT_EQ(catalogue[2].size, 67113984u);
  EXPECT_EQ(catalogue[2].url, kDownload + "vits-piper-en_US-lessac-medium.tar.bz2");

  const std::vector<Json::Value> requests = LocalServers::Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["scheme"].asString(), "https");
  EXPECT_EQ(requests[0]["headers"]["Host"].asString(), "api.github.com");
  EXPECT_EQ(requests[0]["path"].asString(), "/repos/k2-fsa/sherpa-onnx/releases/tags/tts-models");
  EXPECT_EQ(requests[0]["headers"]["User-Agent"].asString(), "Vrel-Parlix-plugin/1.0");
}

TEST(FetchVoiceCatalogue, Failures) {
  Json::Value huge;
  // 41943040 bytes, which still fits an int. The listing is held in memory, so the 32 MiB limit of
  // HttpGet applies.
  huge["generate"] = 40 << 20;
  Json::Value cut = TextRoute(kListing, 200, "short");
  // The first 300 bytes end in the middle of the JSON. The loss shows up as a reply that cannot be
  // parsed, not as the "incomplete download" that DownloadToFile reports.
  cut["cut"] = 300;
  // "[]" is valid JSON but not an object and counts as unexpected, while "{}" is an acceptable
  // object that merely yields no voices, hence the different text.
  const struct {
    const char* name;
    Json::Value route;
    std::string error;
  } cases[] = {
      {"rate limited", TextRoute("{\"message\": \"API rate limit exceeded\"}", 403),
       "HTTP status 403 (GitHub API rate limit? try again later)"},
      {"no such release", TextRoute("{\"message\": \"Not Found\"}", 404), "HTTP status 404"},
      {"over 32 MiB", huge, "failed to store received data"},
      {"cut short", cut, "unexpected reply from GitHub API"},
      {"an array", TextRoute("[]"), "unexpected reply from GitHub API"},
      {"not JSON", TextRoute("<html>busy</html>", 200, "close"),
       "unexpected reply from GitHub API"},
      {"no assets", TextRoute("{}", 200, "chunked"), "no voices found in GitHub reply"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(ServeListing(c.route));
    std::vector<RemoteVoice> catalogue;
    // Fresh for each case: text left from the case before would be kept when the sink refuses the
    // oversized listing.
    std::string error;
    EXPECT_EQ(FetchVoiceCatalogue(catalogue, nullptr, error), ResultCode::Error);
    EXPECT_EQ(error, c.error);
  }
}

TEST(FetchVoiceCatalogue, Cancelled) {
  ASSERT_TRUE(ServeListing(TextRoute(kListing)));
  // Raised before the call. The route would otherwise give a valid catalogue, so the result can
  // come only from the flag.
  std::atomic<int32_t> cancel{1};
  std::vector<RemoteVoice> catalogue;
  std::string error;
  EXPECT_EQ(FetchVoiceCatalogue(catalogue, &cancel, error), ResultCode::Cancelled);
  EXPECT_EQ(error, "cancelled");
}

}  // namespace
