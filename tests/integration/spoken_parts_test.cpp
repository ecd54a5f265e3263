// How the demo and the benchmarks read what one text became in a call
// (host/SpokenParts.h): only the plug-in's speech files are parts of a text,
// the time to the first part runs from Enter to the first speech file, and the
// pauses lie between speech parts. The sequences are recorded by the
// simulator's own call table with a clock driven by hand, in the order the
// plug-in plays its files: the silence at the start, the typing sound while
// the user types, cut by the first speech file after Enter.
#include "CallAudio.h"
#include "HostSim.h"
#include "SpokenParts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t kUid = 7;
constexpr uint32_t kRate = hostsim::kRecordingRate;  // no resampling: exact positions
constexpr int64_t kCountsPerSecond = 10000;          // the request clock: 0.1 ms a count
constexpr size_t kSamplesPerMs = kRate / 1000;

enum class Sound { kSilence, kTyping, kSpeech, kQuiet };

// A file the plug-in plays: the silence (200 ms of zeros), the typing sound
// (1.2 s of short clicks with zeros between them), speech (150 ms of zeros
// before 1 s of sound and 100 ms after it, as the plug-in pads its parts) or a
// part that holds only zeros.
hostsim::PcmSound Make(Sound sound) {
  hostsim::PcmSound pcm;
  pcm.sampleRate = kRate;
  switch (sound) {
    case Sound::kSilence:
      pcm.samples.assign(200 * kSamplesPerMs, 0);
      break;
    case Sound::kTyping:
      pcm.samples.assign(1200 * kSamplesPerMs, 0);
      for (size_t at = 30 * kSamplesPerMs; at + 100 < pcm.samples.size(); at += 150 * kSamplesPerMs) {
        for (size_t i = 0; i < 100; ++i) pcm.samples[at + i] = 600;
      }
      break;
    case Sound::kSpeech:
      pcm.samples.assign(150 * kSamplesPerMs, 0);
      pcm.samples.insert(pcm.samples.end(), 1000 * kSamplesPerMs, 3000);
      pcm.samples.insert(pcm.samples.end(), 100 * kSamplesPerMs, 0);
      break;
    case Sound::kQuiet:
      pcm.samples.assign(1250 * kSamplesPerMs, 0);
      break;
  }
  return pcm;
}

struct Step {
  DWORD atMs;
  const char* file;
  Sound sound;
};

struct Recorded {
  std::vector<hostsim::PlayedFile> played;
  std::vector<hostsim::HostRequest> plays;
  std::vector<int16_t> recording;
};

// Plays the steps into one call as the simulator does when "PlayAudioFile"
// comes, each with its request, and lets the call run until `endMs`.
Recorded Record(const std::vector<Step>& steps, DWORD endMs) {
  hostsim::CallTable calls;
  calls.SetState(kUid, "ESTABLISHED");
  Recorded recorded;
  for (const Step& step : steps) {
    calls.Advance(step.atMs, true);
    calls.Play(kUid, step.file, Make(step.sound), step.atMs);
    hostsim::HostRequest request;
    request.method = "PlayAudioFile";
    request.params = std::string("{\"file\":\"") + step.file + "\",\"uid\":7}";
    request.arrival = static_cast<int64_t>(step.atMs) * kCountsPerSecond / 1000;
    recorded.plays.push_back(request);
  }
  calls.Advance(endMs, true);
  const hostsim::CallRecord call = *calls.Snapshot(kUid);
  recorded.played = call.played;
  recorded.recording = call.recording;
  return recorded;
}

struct ExpectedPart {
  std::string file;
  size_t startMs;
  size_t playedMs;
  std::string end;
};

struct Case {
  const char* name;
  std::vector<Step> steps;
  DWORD sentAtMs;  // Enter or the click
  DWORD endMs;
  double enterToFirstPlayMs;
  std::vector<ExpectedPart> parts;
  std::vector<double> pausesMs;
};

TEST(SpokenParts, OnlySpeechFilesArePartsOfAText) {
  const std::vector<Case> cases = {
      {"typed: the typing sound before Enter, cut by the first of two parts",
       {{0, "Parlix_silence.wav", Sound::kSilence},
        {1000, "Parlix_typing.wav", Sound::kTyping},
        {2100, "Parlix_1.wav", Sound::kSpeech},
        {3400, "Parlix_0.wav", Sound::kSpeech}},
       1800, 5000, 300.0,
       {{"Parlix_1.wav", 2100, 1250, "completed"}, {"Parlix_0.wav", 3400, 1250, "completed"}},
       // 100 ms after the first part's sound, 50 ms between the files, 150 ms
       // before the second part's sound; none of the gaps between the clicks.
       {300.0}},
      {"typed: three parts, the typing sound started again before Enter",
       {{0, "Parlix_typing.wav", Sound::kTyping},
        {900, "Parlix_typing.wav", Sound::kTyping},
        {1500, "Parlix_0.wav", Sound::kSpeech},
        {2750, "Parlix_1.wav", Sound::kSpeech},
        {4100, "Parlix_0.wav", Sound::kSpeech}},
       1420, 6000, 80.0,
       {{"Parlix_0.wav", 1500, 1250, "completed"},
        {"Parlix_1.wav", 2750, 1250, "completed"},
        {"Parlix_0.wav", 4100, 1250, "completed"}},
       {250.0, 350.0}},
      {"a quick text: no typing sound, the silence after it",
       {{1050, "Parlix_1.wav", Sound::kSpeech}, {2400, "Parlix_silence.wav", Sound::kSilence}},
       1000, 3000, 50.0, {{"Parlix_1.wav", 1050, 1250, "completed"}}, {}},
      {"Stop: the silence cuts the speech, which is reported cut",
       {{0, "Parlix_typing.wav", Sound::kTyping},
        {700, "Parlix_1.wav", Sound::kSpeech},
        {1200, "Parlix_silence.wav", Sound::kSilence}},
       500, 2000, 200.0, {{"Parlix_1.wav", 700, 500, "cut"}}, {}},
      {"no speech came: the typing sound alone",
       {{1000, "Parlix_typing.wav", Sound::kTyping}}, 1900, 4000, -1.0, {}, {}},
      {"a part that holds only zeros ends no pause",
       {{0, "Parlix_1.wav", Sound::kSpeech},
        {1300, "Parlix_0.wav", Sound::kQuiet},
        {2600, "Parlix_1.wav", Sound::kSpeech}},
       0, 4000, 0.0,
       {{"Parlix_1.wav", 0, 1250, "completed"},
        {"Parlix_0.wav", 1300, 1250, "completed"},
        {"Parlix_1.wav", 2600, 1250, "completed"}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Recorded recorded = Record(c.steps, c.endMs);
    const hostsim::TextInCall text = hostsim::ReadTextInCall(
        recorded.played, recorded.plays, static_cast<int64_t>(c.sentAtMs) * kCountsPerSecond / 1000,
        kCountsPerSecond);
    EXPECT_DOUBLE_EQ(text.enterToFirstPlayMs, c.enterToFirstPlayMs);
    EXPECT_EQ(text.parts.size(), c.parts.size());
    if (text.parts.size() != c.parts.size()) continue;
    for (size_t i = 0; i < c.parts.size(); ++i) {
      SCOPED_TRACE("part " + std::to_string(i + 1));
      const hostsim::SpokenPart& part = text.parts[i];
      const ExpectedPart& expected = c.parts[i];
      EXPECT_EQ(part.file, expected.file);
      // The first file the call heard starts its recording.
      const size_t origin = c.steps.front().atMs * kSamplesPerMs;
      EXPECT_EQ(part.start, expected.startMs * kSamplesPerMs - origin);
      EXPECT_EQ(part.samples, expected.playedMs * kSamplesPerMs);
      EXPECT_EQ(part.fileMs, 1250u);
      EXPECT_EQ(part.end, expected.end);
    }
    EXPECT_EQ(hostsim::PausesBetweenParts(recorded.recording, text.parts), c.pausesMs);
  }
}

TEST(SpokenParts, SpeechFileNames) {
  const struct {
    const char* name;
    bool speech;
  } cases[] = {
      {"Parlix_0.wav", true},        {"Parlix_1.wav", true},
      {"Vrel_Parlix_12.wav", true},  {"Parlix_typing.wav", false},
      {"Parlix_silence.wav", false}, {"Parlix_.wav", false},
      {"_1.wav", false},             {"Parlix_1.wav.tmp", false},
      {"Parlix_1.WAV", false},       {"Parlix_1a.wav", false},
      {"Parlix1.wav", false},        {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hostsim::IsSpeechFileName(c.name), c.speech) << c.name;
  }
}

TEST(SpokenParts, RequestedFileOfAPlayRequest) {
  const struct {
    const char* params;
    const char* file;
  } cases[] = {
      {"{\"file\":\"Parlix_1.wav\",\"uid\":7}", "Parlix_1.wav"},
      {"{\"uid\":7,\"file\":\"Parlix_typing.wav\"}", "Parlix_typing.wav"},
      {"{\"uid\":7}", ""},
      {"{\"file\":12}", ""},
      {"[\"Parlix_1.wav\"]", ""},
      {"not json", ""},
  };
  for (const auto& c : cases) {
    hostsim::HostRequest request;
    request.method = "PlayAudioFile";
    request.params = c.params;
    EXPECT_EQ(hostsim::RequestedFile(request), c.file) << c.params;
  }
}

}  // namespace
