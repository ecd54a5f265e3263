// The release listing to the voice catalogue: which assets are kept, their
// sizes, the order, and the replies that are not usable.
#include "download/VoiceCatalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace parlix;

namespace {

// The start of an acceptable address. Rows add a short tail to it, so that a dropped row fails for
// the one thing it changes.
const std::string kUrl = "https://github.com/k2-fsa/sherpa-onnx/releases/download/tts-models/";

// Joins JSON text without escaping anything, so callers pass names already escaped for JSON: four
// backslashes in the C++ source are two in the JSON and one in the parsed name. The size goes in
// unquoted, which lets a row supply a number, a quoted string, null or true; an empty size leaves
// the member out.
std::string Asset(const std::string& name, const std::string& url, const std::string& size) {
  std::string asset = "{\"name\": \"" + name + "\", \"browser_download_url\": \"" + url + "\"";
  if (!size.empty()) asset += ", \"size\": " + size;
  return asset + ", \"content_type\": \"application/x-bzip2\"}";
}

// Keeps the order given, which the sorting test relies on, and takes each asset as raw JSON, so an
// entry may also be null, a string or an array.
std::string Listing(const std::vector<std::string>& assets) {
  std::string text = "{\"tag_name\": \"tts-models\", \"assets\": [";
  for (size_t i = 0; i < assets.size(); ++i) text += (i ? ", " : "") + assets[i];
  return text + "]}";
}

// Reduces the catalogue to its names so that one comparison covers both order and count.
std::vector<std::string> Names(const std::vector<RemoteVoice>& catalogue) {
  std::vector<std::string> names;
  for (const RemoteVoice& voice : catalogue) names.push_back(voice.name);
  return names;
}

// One asset at a time among good ones: kept or dropped.
TEST(ParseVoiceCatalogue, AssetRules) {
  const struct {
    const char* name;
    std::string asset;
    bool kept;
  } cases[] = {
      {"piper voice", Asset("vits-piper-en_US-amy-low.tar.bz2", kUrl + "a", "1"), true},
      {"kokoro", Asset("kokoro-multi-lang-v1_0.tar.bz2", kUrl + "a", "1"), true},
      {"kitten", Asset("kitten-nano-en-v0_1-fp32.tar.bz2", kUrl + "a", "1"), true},
      {"int8 stays (the dialog filters it)", Asset("vits-melo-tts-int8.tar.bz2", kUrl + "a", "1"),
       true},
      {"fp16 anywhere", Asset("vits-piper-en_US-amy-fp16.tar.bz2", kUrl + "a", "1"), false},
      {"fp16 inside", Asset("kokoro-fp16-x.tar.bz2", kUrl + "a", "1"), false},
      {"other ending", Asset("vits-piper-en_US-amy.onnx", kUrl + "a", "1"), false},
      {"zip", Asset("vits-piper-en_US-amy.tar.gz", kUrl + "a", "1"), false},
      {"exactly the suffix", Asset(".tar.bz2", kUrl + "a", "1"), false},
      {"suffix in capitals", Asset("vits-a.TAR.BZ2", kUrl + "a", "1"), false},
      {"other family", Asset("matcha-icefall-en_US.tar.bz2", kUrl + "a", "1"), false},
      {"capital K", Asset("Kokoro-en.tar.bz2", kUrl + "a", "1"), false},
      {"capital V", Asset("VITS-en.tar.bz2", kUrl + "a", "1"), false},
      {"prefix without dash", Asset("vitsx.tar.bz2", kUrl + "a", "1"), false},
      {"slash", Asset("vits-a/b.tar.bz2", kUrl + "a", "1"), false},
      {"backslash", Asset("vits-a\\\\b.tar.bz2", kUrl + "a", "1"), false},
      {"colon", Asset("vits-a:b.tar.bz2", kUrl + "a", "1"), false},
      {"dot-dot is just a name", Asset("vits-..tar.bz2", kUrl + "a", "1"), true},
      {"http", Asset("vits-a.tar.bz2", "http://github.com/x", "1"), false},
      {"other host", Asset("vits-a.tar.bz2", "https://example.com/x", "1"), false},
      {"host lookalike", Asset("vits-a.tar.bz2", "https://github.com.example.com/x", "1"), false},
      {"host with port", Asset("vits-a.tar.bz2", "https://github.com:8443/x", "1"), false},
      {"host in capitals", Asset("vits-a.tar.bz2", "https://GitHub.com/x", "1"), false},
      {"origin without path", Asset("vits-a.tar.bz2", "https://github.com", "1"), false},
      {"name not a string", "{\"name\": 5, \"browser_download_url\": \"" + kUrl + "\"}", false},
      {"url missing", "{\"name\": \"vits-a.tar.bz2\"}", false},
      {"url null", "{\"name\": \"vits-a.tar.bz2\", \"browser_download_url\": null}", false},
      {"asset null", "null", false},
      {"asset a string", "\"vits-a.tar.bz2\"", false},
      {"asset an array", "[\"vits-a.tar.bz2\"]", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The asset under test sits between two good ones, so an odd entry that ended the parse early
    // or took its neighbour with it would change the count.
    const std::string listing =
        Listing({Asset("vits-zz-first.tar.bz2", kUrl + "1", "1"), c.asset,
                 Asset("vits-zz-last.tar.bz2", kUrl + "2", "2")});
    std::vector<RemoteVoice> catalogue;
    // A preset text shows that success does not write to the error, even when an entry was
    // dropped.
    std::string error = "untouched";
    ASSERT_TRUE(ParseVoiceCatalogue(listing, catalogue, error));
    EXPECT_EQ(error, "untouched");
    // The two neighbours are always kept, so the count is 3 when the asset passes and 2 when it is
    // dropped.
    EXPECT_EQ(catalogue.size(), c.kept ? 3u : 2u);
  }
}

// An odd size never costs the voice its place: the size becomes 0 when it is missing, negative or
// not a number. Other numbers are cut to whole bytes, so 123.9 gives 123 and 1.5e3 gives 1500, and
// 1e30 is held at the largest 64-bit value instead of wrapping. 5000000000 is above 4294967295 and
// would be damaged by a 32-bit step on the way.
TEST(ParseVoiceCatalogue, Sizes) {
  const struct {
    const char* name;
    std::string size;  // JSON text; empty: member missing
    uint64_t bytes;
  } cases[] = {
      {"integer", "63176704", 63176704},
      {"beyond 32 bits", "5000000000", 5000000000ull},
      {"fraction dropped", "123.9", 123},
      {"exponent", "1.5e3", 1500},
      {"missing", "", 0},
      {"string", "\"1000\"", 0},
      {"null", "null", 0},
      {"boolean", "true", 0},
      {"negative", "-5", 0},
      {"beyond 64 bits", "1e30", UINT64_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<RemoteVoice> catalogue;
    std::string error;
    ASSERT_TRUE(ParseVoiceCatalogue(Listing({Asset("vits-a.tar.bz2", kUrl + "a", c.size)}),
                                    catalogue, error));
    // Fatal, since the checks below read the first element.
    ASSERT_EQ(catalogue.size(), 1u);
    EXPECT_EQ(catalogue[0].size, c.bytes);
    EXPECT_EQ(catalogue[0].name, "vits-a.tar.bz2");
    EXPECT_EQ(catalogue[0].url, kUrl + "a");
  }
}

// The listing is given out of order. Bytes decide: B (42 hex) comes before b (62), and the dash
// (2D) before the dot (2E), so en_US-b precedes en_US.tar. The JSON escape for the accented letter
// is decoded to C3 A9 before sorting and so lands after z (7A).
TEST(ParseVoiceCatalogue, SortedByteWise) {
  const std::string listing = Listing({
      Asset("vits-piper-en_US-b.tar.bz2", kUrl + "b", "2"),
      Asset("kokoro-en.tar.bz2", kUrl + "k", "3"),
      Asset("vits-piper-en_US-B.tar.bz2", kUrl + "B", "4"),
      Asset("vits-piper-en_US.tar.bz2", kUrl + "p", "5"),
      Asset("kitten-\\u00e9.tar.bz2", kUrl + "e", "6"),
      Asset("kitten-z.tar.bz2", kUrl + "z", "7"),
  });
  std::vector<RemoteVoice> catalogue;
  std::string error;
  ASSERT_TRUE(ParseVoiceCatalogue(listing, catalogue, error));
  // Capitals before small letters, a shorter prefix first, UTF-8 bytes above ASCII.
  EXPECT_EQ(Names(catalogue),
            (std::vector<std::string>{"kitten-z.tar.bz2", "kitten-\xC3\xA9.tar.bz2",
                                      "kokoro-en.tar.bz2", "vits-piper-en_US-B.tar.bz2",
                                      "vits-piper-en_US-b.tar.bz2", "vits-piper-en_US.tar.bz2"}));
  // The address and size must move with the name: this voice was listed last, with size 7.
  EXPECT_EQ(catalogue[0].url, kUrl + "z");
  EXPECT_EQ(catalogue[0].size, 7u);
}

// Two failures are told apart. Text that cannot be parsed, or has the wrong shape, gives the
// unexpected reply message; a usable shape that yields no voice gives the no voices message. A
// null reply, a missing assets member and a null one count as empty, not as the wrong shape.
TEST(ParseVoiceCatalogue, UnusableReplies) {
  // A valid asset is placed inside the wrongly shaped replies, so those rows fail because of the
  // shape and not for want of a voice.
  const std::string good = Asset("vits-a.tar.bz2", kUrl + "a", "1");
  const struct {
    const char* name;
    std::string text;
    std::string error;
  } cases[] = {
      {"not JSON", "<html>rate limited</html>", "unexpected reply from GitHub API"},
      {"cut short", Listing({good}).substr(0, 40), "unexpected reply from GitHub API"},
      {"empty", "", "unexpected reply from GitHub API"},
      {"array", "[" + good + "]", "unexpected reply from GitHub API"},
      {"string", "\"assets\"", "unexpected reply from GitHub API"},
      {"number", "42", "unexpected reply from GitHub API"},
      {"assets an object", "{\"assets\": {\"a\": " + good + "}}", "unexpected reply from GitHub API"},
      {"assets a string", "{\"assets\": \"none\"}", "unexpected reply from GitHub API"},
      {"nested too deep for the reader", std::string(2000, '[') + std::string(2000, ']'),
       "unexpected reply from GitHub API"},
      {"null", "null", "no voices found in GitHub reply"},
      {"empty object", "{}", "no voices found in GitHub reply"},
      {"assets null", "{\"assets\": null}", "no voices found in GitHub reply"},
      {"no assets", "{\"assets\": []}", "no voices found in GitHub reply"},
      {"every asset dropped",
       Listing({Asset("vits-a-fp16.tar.bz2", kUrl + "a", "1"),
                Asset("vits-b.tar.bz2", "https://example.com/b", "1")}),
       "no voices found in GitHub reply"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<RemoteVoice> catalogue;
    std::string error;
    // The deeply nested row must also come back as false; an exception leaving the parser would
    // fail the test. What the catalogue holds after a failure is not checked.
    EXPECT_FALSE(ParseVoiceCatalogue(c.text, catalogue, error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
