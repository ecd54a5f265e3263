/*
 * Turns the simulator's records of played files and play requests into the parts and the delay of
 * one text, and measures the pauses between parts in the recording. ReadTextInCall judges requests
 * and played files by the same name rule, so the delay and the parts speak of the same kind of
 * file. PausesBetweenParts then looks up each part in the recording, which works because the parts
 * are already converted to the recording's sample rate.
 */
#include "SpokenParts.h"

#include "SimJson.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace hostsim {

namespace {

constexpr char kWavSuffix[] = ".wav";
// sizeof counts the closing zero too, so one is taken off: 5 - 1 = 4 characters.
constexpr size_t kWavSuffixChars = sizeof kWavSuffix - 1;

SpokenPart ToSpokenPart(const PlayedFile& played) {
  SpokenPart part;
  part.file = played.name;
  part.start = played.recordingStart;
  // The played samples are counted at the file's own rate, so they are rescaled, rounding down: a
  // file at half of kRecordingRate covers twice as many recording samples. The product is formed
  // in 64 bits to leave room for long files, and a rate of 0 gives 0 instead of a division by
  // zero.
  part.samples = played.sampleRate == 0
                     ? 0
                     : static_cast<size_t>(static_cast<uint64_t>(played.playedSamples) *
                                           kRecordingRate / played.sampleRate);
  part.fileMs = played.durationMs;
  part.end = PlayEndName(played.end);
  return part;
}

// The first and last samples of the part that are not 0, as recording indexes.
struct Sounding {
  size_t first = 0;
  size_t last = 0;
};

// Both ends are clamped to the recording, so a part that runs past its end is searched as far as
// it goes, and an empty or silent one gives nullopt. With the recording 0 0 5 0 7 0, start 1 and 4
// samples, the range is 1 to 5 (exclusive), first is 2 and last is 4.
std::optional<Sounding> FindSound(const std::vector<int16_t>& recording, const SpokenPart& part) {
  const size_t from = std::min(part.start, recording.size());
  const size_t to = std::min(part.start + part.samples, recording.size());
  const auto begin = recording.begin();
  const auto first = std::find_if(begin + static_cast<std::ptrdiff_t>(from),
                                  begin + static_cast<std::ptrdiff_t>(to),
                                  [](int16_t sample) { return sample != 0; });
  if (first == begin + static_cast<std::ptrdiff_t>(to)) return std::nullopt;
  size_t last = to - 1;
  while (recording[last] == 0) --last;  // stops at `first` at the latest
  return Sounding{static_cast<size_t>(first - begin), last};
}

}  // namespace

// Splits at the last underscore: "a_b_3.wav" passes, while "_3.wav", "a_.wav" and "a_3x.wav" fail.
// The suffix is compared with its case, so "a_3.WAV" fails too.
bool IsSpeechFileName(const std::string& name) {
  if (name.size() <= kWavSuffixChars ||
      name.compare(name.size() - kWavSuffixChars, kWavSuffixChars, kWavSuffix) != 0) {
    return false;
  }
  const std::string stem = name.substr(0, name.size() - kWavSuffixChars);
  const size_t underscore = stem.rfind('_');
  if (underscore == std::string::npos || underscore == 0 || underscore + 1 == stem.size()) {
    return false;
  }
  return std::all_of(stem.begin() + static_cast<std::ptrdiff_t>(underscore) + 1, stem.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

std::string RequestedFile(const HostRequest& request) {
  Json::Value params;
  std::string file;
  if (!ParseParams(request.params.c_str(), params) || !params.isObject()) return std::string();
  return ReadString(params, "file", file) == Member::kValid ? file : std::string();
}

std::string PlayEndName(PlayEnd end) {
  switch (end) {
    case PlayEnd::kPlaying: return "playing";
    case PlayEnd::kCompleted: return "completed";
    case PlayEnd::kCut: return "cut";
    case PlayEnd::kInputRestored: return "input restored";
    case PlayEnd::kCallClosed: return "call closed";
  }
  return "unknown";
}

TextInCall ReadTextInCall(const std::vector<PlayedFile>& played,
                          const std::vector<HostRequest>& plays, int64_t sentAt,
                          int64_t countsPerSecond) {
  TextInCall text;
  // The first speech request alone sets the time. At 10,000,000 counts a second, an arrival
  // 2,500,000 counts after sentAt gives 250 ms; with a frequency of 0 the time stays -1.
  for (const HostRequest& request : plays) {
    if (!IsSpeechFileName(RequestedFile(request))) continue;
    if (countsPerSecond > 0) {
      text.enterToFirstPlayMs = 1000.0 * static_cast<double>(request.arrival - sentAt) /
                                static_cast<double>(countsPerSecond);
    }
    break;
  }
  for (const PlayedFile& file : played) {
    if (IsSpeechFileName(file.name)) text.parts.push_back(ToSpokenPart(file));
  }
  return text;
}

std::vector<double> PausesBetweenParts(const std::vector<int16_t>& recording,
                                       const std::vector<SpokenPart>& parts) {
  std::vector<double> pauses;
  std::optional<Sounding> before;
  for (const SpokenPart& part : parts) {
    const std::optional<Sounding> now = FindSound(recording, part);
    // Strictly between the two sounding samples lie first - last - 1 samples: with last 799 and
    // first 1000 that is 200. Parts whose sound overlaps give no entry, so the result can hold
    // fewer pauses than there are gaps between parts.
    if (before && now && now->first > before->last) {
      pauses.push_back(static_cast<double>(now->first - before->last - 1) * 1000.0 /
                       kRecordingRate);
    }
    // A silent part is stored as well, so no pause is measured across it from the part before to
    // the part after.
    before = now;
  }
  return pauses;
}

}  // namespace hostsim
