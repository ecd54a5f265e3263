// The downloadable voices: the assets of the sherpa-onnx project's GitHub
// release "tts-models" that are voice archives the plug-in can use.
// Thread: the download worker (FetchVoiceCatalogue blocks); ParseVoiceCatalogue
// any thread. No state.
#pragma once

#include "download/HttpClient.h"

#include <cstdint>
#include <string>
#include <vector>

namespace parlix {

// One downloadable archive; copied by value.
struct RemoteVoice {
  std::string name;   // UTF-8 file name with its ".tar.bz2" suffix; unique
  std::string url;    // UTF-8 browser download URL on the GitHub web origin
  uint64_t size = 0;  // bytes; 0 when the listing gives no number
};

extern const char kGitHubApiHost[];      // "api.github.com"
extern const char kGitHubWebOrigin[];    // "https://github.com"
extern const char ReleaseListingPath[];  // the "tts-models" release

// Fetches the release listing and keeps the usable voice archives, sorted by
// name. Ok; Error with `error` set; Cancelled with `error` "cancelled" when
// the fetch was cancelled. After anything but Ok the catalogue must not be
// used.
// `espeakData` (may be null) gets the listing's espeak-ng data archive,
// which is no voice but what Piper voices need; its url stays empty when the
// listing has none.
ResultCode FetchVoiceCatalogue(std::vector<RemoteVoice>& catalogue, CancelFlag cancel,
                               std::string& error, RemoteVoice* espeakData = nullptr);

// The part after the transfer: the listing's JSON text to the sorted
// catalogue. False, with the same error texts, when the reply is unusable or
// names no usable voice.
bool ParseVoiceCatalogue(const std::string& listing, std::vector<RemoteVoice>& catalogue,
                         std::string& error, RemoteVoice* espeakData = nullptr);

extern const char kEspeakDataArchive[];  // "espeak-ng-data.tar.bz2"

}  // namespace parlix
