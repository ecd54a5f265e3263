/*
 * Turns the JSON listing of a GitHub release into a sorted list of voice archives. The fetch
 * builds the URL, collects the reply in a string and hands it to the parser, which can also be
 * called alone. The parser walks the asset array, drops what fails a rule and sorts the rest. The
 * espeak-ng data archive takes a side path into its own output. Nothing is kept between calls.
 */
#include "download/VoiceCatalogue.h"

#include "util/Json.h"

#include <algorithm>
#include <cmath>

namespace parlix {

// The header's extern declarations give these constants external linkage; a const at namespace
// scope would otherwise be local to this file.
const char kGitHubApiHost[] = "api.github.com";
const char kGitHubWebOrigin[] = "https://github.com";
const char ReleaseListingPath[] = "/repos/k2-fsa/sherpa-onnx/releases/tags/tts-models";

namespace {

}  // namespace

const char kEspeakDataArchive[] = "espeak-ng-data.tar.bz2";

namespace {

constexpr char kUnexpectedReplyText[] = "unexpected reply from GitHub API";
constexpr char kNoVoicesText[] = "no voices found in GitHub reply";
constexpr char kArchiveSuffix[] = ".tar.bz2";
// sizeof counts the closing NUL, so 9 - 1 gives the 8 characters of the suffix.
constexpr size_t kArchiveSuffixLength = sizeof(kArchiveSuffix) - 1;
const char* const kVoicePrefixes[] = {"vits-", "kokoro-", "kitten-"};

bool StartsWith(const std::string& text, const std::string& prefix) {
  // A text shorter than the prefix compares unequal, so no length check is needed here; EndsWith
  // needs one because its start position would wrap below zero.
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string& text, const char* suffix, size_t suffixLength) {
  return text.size() >= suffixLength &&
         text.compare(text.size() - suffixLength, suffixLength, suffix) == 0;
}

bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

// Byte-wise and case-sensitive: only archives of the three model families,
// never the fp16 variants, never a name that could act as a path.
bool IsUsableArchiveName(const std::string& name) {
  // Something must stand before the suffix: a name of 8 characters or fewer is refused.
  if (name.size() <= kArchiveSuffixLength) return false;
  if (!EndsWith(name, kArchiveSuffix, kArchiveSuffixLength)) return false;
  if (Contains(name, "-fp16")) return false;
  const bool knownFamily =
      std::any_of(std::begin(kVoicePrefixes), std::end(kVoicePrefixes),
                  [&name](const char* prefix) { return StartsWith(name, prefix); });
  if (!knownFamily) return false;
  return name.find_first_of("\\/:") == std::string::npos;
}

bool IsGitHubDownloadUrl(const std::string& url) {
  // The added slash ends the host name, so a longer host that merely begins with the same
  // characters does not match.
  return StartsWith(url, std::string(kGitHubWebOrigin) + "/");
}

// Through double precision with the fraction dropped; numbers outside the
// unsigned 64-bit range are clamped (converting them would be undefined).
uint64_t AssetSize(const Json::Value& size) {
  if (!size.isNumeric()) return 0;
  const double value = std::trunc(size.asDouble());
  // Written as a negation so that NaN also gives 0, as do negative numbers and fractions such as
  // 0.7, truncated to 0.
  if (!(value > 0)) return 0;
  // The bound is 2^64 itself, because a double cannot hold UINT64_MAX exactly.
  if (value >= 18446744073709551616.0) return UINT64_MAX;
  return static_cast<uint64_t>(value);
}

// Appends the asset when it passes every rule; a bad asset is dropped
// silently.
void AddAsset(const Json::Value& asset, std::vector<RemoteVoice>& catalogue,
              RemoteVoice* espeakData) {
  // Looking up a member in any other kind of value makes jsoncpp throw, which would cost the whole
  // listing instead of this one asset.
  if (!IsObjectOrNull(asset)) return;
  const Json::Value& name = asset["name"];
  const Json::Value& url = asset["browser_download_url"];
  if (!name.isString() || !url.isString()) return;
  RemoteVoice voice;
  voice.name = name.asString();
  voice.url = url.asString();
  if (!IsGitHubDownloadUrl(voice.url)) return;
  voice.size = AssetSize(asset["size"]);
  // Must come before the name rules, which refuse this archive for its prefix. If the listing
  // repeats it, the last one wins; with a null pointer it is dropped below.
  if (espeakData != nullptr && voice.name == kEspeakDataArchive) {
    *espeakData = voice;
    return;
  }
  if (!IsUsableArchiveName(voice.name)) return;
  catalogue.push_back(std::move(voice));
}

bool CollectAssets(const std::string& listing, std::vector<RemoteVoice>& catalogue,
                   RemoteVoice* espeakData) {
  Json::Value root;
  if (!ParseJson(listing, root) || !IsObjectOrNull(root)) return false;
  const Json::Value& assets = root["assets"];
  // A listing without "assets" passes as null and adds nothing, so it ends in the "no voices"
  // error and not in "unexpected reply".
  if (!IsArrayOrNull(assets)) return false;
  for (const Json::Value& asset : assets) AddAsset(asset, catalogue, espeakData);
  return true;
}

}  // namespace

bool ParseVoiceCatalogue(const std::string& listing, std::vector<RemoteVoice>& catalogue,
                         std::string& error, RemoteVoice* espeakData) {
  catalogue.clear();
  // Cleared first, so that an archive from an earlier call cannot pass for one of this listing.
  if (espeakData != nullptr) *espeakData = RemoteVoice();
  bool parsed = false;
  try {
    parsed = CollectAssets(listing, catalogue, espeakData);
  } catch (const Json::Exception&) {
    parsed = false;  // jsoncpp's complaints about the values: not a usable reply
  }
  if (!parsed) {
    error = kUnexpectedReplyText;
    return false;
  }
  std::sort(catalogue.begin(), catalogue.end(),
            [](const RemoteVoice& a, const RemoteVoice& b) { return a.name < b.name; });
  // Checked after the parse, so the espeak-ng archive may already be filled in although the result
  // is false.
  if (catalogue.empty()) {
    error = kNoVoicesText;
    return false;
  }
  return true;
}

ResultCode FetchVoiceCatalogue(std::vector<RemoteVoice>& catalogue, CancelFlag cancel,
                               std::string& error, RemoteVoice* espeakData) {
  catalogue.clear();
  const std::string url = std::string("https://") + kGitHubApiHost + ReleaseListingPath;
  std::string listing;
  uint64_t contentLength = 0;
  const ResultCode fetched = HttpGet(url, StringSink, &listing, contentLength, cancel, error);
  // The transfer's code goes back unchanged, which keeps Cancelled distinct from Error.
  if (fetched != ResultCode::Ok) return fetched;
  return ParseVoiceCatalogue(listing, catalogue, error, espeakData) ? ResultCode::Ok
                                                                     : ResultCode::Error;
}

}  // namespace parlix
