// The host simulator's own behaviour, through its host table as the plug-in
// sees it: playing files into calls, the audio error counter, cut-offs, the
// life of calls, sidetone and audio input records, recordings, the two
// options, and the events it sends. Most cases drive the simulator's clock by
// hand, so every position is exact and nothing depends on timing.
#include "HostCall.h"
#include "HostSim.h"
#include "PluginFixture.h"
#include "SimWav.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using hostsim::AudioInput;
using hostsim::CallEvent;
using hostsim::CallRecord;
using hostsim::HostSimulator;
using hostsim::PcmSound;
using hostsim::PlayEnd;

namespace {

// Success is code 0 with the reply text in full; a failure without any reply text is written out
// as Answer with std::nullopt instead.
Answer Ok(const std::string& reply) { return Answer{0, reply}; }
// The text goes between the quotes as it stands, without escaping, so a caller passes it already
// in JSON form: a backslash in a file name is given as two, and an inner quote with a backslash
// before it.
Answer Error(int32_t code, const std::string& text) {
  return Answer{code, "{\"error\":\"" + text + "\"}"};
}
// The keys stand in alphabetical order, as in the other expected replies of the host; the events
// tested at the end of the file put uid first.
std::string State(uint32_t uid, int count) {
  return "{\"audioErrorCount\":" + std::to_string(count) + ",\"uid\":" + std::to_string(uid) + "}";
}

// A constant level keeps its value when it is resampled, so a recording can be compared sample for
// sample even if the file had another rate. A count of 0 gives a valid sound without samples.
PcmSound Constant(uint32_t rate, size_t count, int16_t value) {
  PcmSound sound;
  sound.sampleRate = rate;
  sound.samples.assign(count, value);
  return sound;
}

// A simulator with a profile directory and a clock the test moves by hand.
class SimulatorTest : public testing::Test {
 protected:
  SimulatorTest() {
    host.SetProfileDirectory(profile.path());
    // The lambda reads `now` each time the simulator asks for the time, so assigning to `now` is
    // all a test does to move the clock. The constructor body runs after every member is built,
    // `now` included, although it is declared last.
    host.SetClock([this] { return now.load(); });
  }

  // ASSERT macros need a void function and leave only this helper, so after a failed write the
  // test body still runs on; the name in the message tells which file was not written.
  void WriteWav(const std::string& name, const PcmSound& sound) {
    ASSERT_TRUE(hostsim::WritePcmWav(profile / hostsim::ToWide(name), sound)) << name;
  }
  // Takes the raw bytes, so that a test can store files that are no valid wave files.
  void WriteBytes(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(testing_support::WriteTextFile(profile / hostsim::ToWide(name), bytes)) << name;
  }
  // A uid of 0 stands for leaving the uid out of the request, which makes the simulator choose the
  // current call. The file name is pasted in unescaped, so a backslash in it would have to be
  // doubled by the caller.
  Answer Play(const std::string& file, uint32_t uid = 0) {
    const std::string params = uid == 0 ? "{\"file\":\"" + file + "\"}"
                                        : "{\"file\":\"" + file + "\",\"uid\":" +
                                              std::to_string(uid) + "}";
    return CallMethod(host, "PlayAudioFile", params.c_str());
  }
  Answer AudioState(uint32_t uid) {
    const std::string params = "{\"uid\":" + std::to_string(uid) + "}";
    return CallMethod(host, "GetCallAudioState", params.c_str());
  }
  // Returns a copy taken at this moment: after moving the clock or sending a request, fetch it
  // again. For an unknown uid the test fails but goes on with an empty record, so check the size
  // of `played` before indexing into it.
  CallRecord Record(uint32_t uid) {
    std::optional<CallRecord> call = host.Call(uid);
    EXPECT_TRUE(call.has_value()) << "call " << uid;
    return call.value_or(CallRecord());
  }

  // Declared before the simulator, so it is created first and destroyed after it.
  testing_support::ScratchDir profile{L"parlix-hostsim"};
  HostSimulator host;
  // Starts well above zero, so that a moment shortly before a start, such as start - 10, does not
  // wrap round in the unsigned type.
  std::atomic<DWORD> now{100000};
};

// Overwrites two bytes in a copy, so the original stays usable for the next variant. The value is
// stored in the machine's byte order, which on Windows is the little-endian order a wave file
// needs. The offset must lie at least two bytes before the end.
std::string WithU16(std::string bytes, size_t offset, uint16_t value) {
  std::memcpy(&bytes[offset], &value, 2);
  return bytes;
}

TEST_F(SimulatorTest, PlayAudioFileRefusesBadRequestsAndFiles) {
  const std::string good = hostsim::BuildPcmWav(Constant(16000, 1600, 500));
  WriteBytes("good.wav", good);
  ASSERT_TRUE(testing_support::MakeDirectories(profile / L"sub"));
  WriteBytes("sub\\good.wav", good);  // exists, but only a bare name may be played
  // In the plain 44-byte header the channel count is at offset 22, the bits per sample at 34 and
  // the format tag at 20. Each of these three files differs from the good one in a single field,
  // so each refusal has one cause.
  WriteBytes("stereo.wav", WithU16(good, 22, 2));
  WriteBytes("8bit.wav", WithU16(good, 34, 8));
  WriteBytes("float.wav", WithU16(good, 20, 3));
  // Differs from the right signature only in its fourth letter.
  WriteBytes("text.wav", "RIFX, certainly not a wave file");
  // The data chunk still announces 3200 bytes, but only 3190 follow.
  WriteBytes("short.wav", good.substr(0, good.size() - 10));
  // 36 bytes hold the RIFF header (12) and the format chunk (24) and stop just before the data
  // chunk.
  WriteBytes("nodata.wav", good.substr(0, 36));
  // Call 3 is the only established call, and so the one that requests without a uid reach.
  host.AddCall(3, "ESTABLISHED", CallEvent::kNone);
  host.AddCall(5, "RINGING", CallEvent::kNone);

  struct Case {
    const char* name;
    const char* params;
    Answer expected;
  };
  // Code -2 answers parameters that are malformed or a name that is not bare; -1 answers a proper
  // request that cannot be carried out. In the backslash case the four backslashes of the source
  // are two in the JSON and one in the name, and the error text escapes it again.
  const Case cases[] = {
      {"not an object", "[\"good.wav\"]", Error(-2, "parameters are not a JSON object")},
      {"no file", "{\"uid\":3}", Error(-2, "file is not a text")},
      {"file a number", "{\"file\":7}", Error(-2, "file is not a text")},
      {"uid a text", "{\"file\":\"good.wav\",\"uid\":\"3\"}",
       Error(-2, "uid is not an unsigned number")},
      {"uid negative", "{\"file\":\"good.wav\",\"uid\":-3}",
       Error(-2, "uid is not an unsigned number")},
      {"backslash", "{\"file\":\"sub\\\\good.wav\"}",
       Error(-2, "not a bare file name: sub\\\\good.wav")},
      {"slash", "{\"file\":\"sub/good.wav\"}", Error(-2, "not a bare file name: sub/good.wav")},
      {"parent", "{\"file\":\"..\"}", Error(-2, "not a bare file name: ..")},
      {"drive", "{\"file\":\"C:good.wav\"}", Error(-2, "not a bare file name: C:good.wav")},
      {"empty name", "{\"file\":\"\"}", Error(-2, "not a bare file name: ")},
      {"missing", "{\"file\":\"missing.wav\"}", Error(-1, "missing.wav: cannot open file")},
      {"not RIFF", "{\"file\":\"text.wav\"}", Error(-1, "text.wav: not a RIFF/WAVE file")},
      {"stereo", "{\"file\":\"stereo.wav\"}", Error(-1, "stereo.wav: not mono (2 channels)")},
      {"8-bit", "{\"file\":\"8bit.wav\"}", Error(-1, "8bit.wav: not 16-bit (8 bits)")},
      {"float", "{\"file\":\"float.wav\"}", Error(-1, "float.wav: not PCM (format tag 3)")},
      {"truncated", "{\"file\":\"short.wav\"}", Error(-1, "short.wav: truncated data chunk")},
      {"no data", "{\"file\":\"nodata.wav\"}", Error(-1, "nodata.wav: no data chunk")},
      {"unknown call", "{\"file\":\"good.wav\",\"uid\":9}", Error(-1, "no call 9")},
      {"ringing call", "{\"file\":\"good.wav\",\"uid\":5}",
       Error(-1, "call 5 is not established")},
      {"current call", "{\"file\":\"good.wav\"}", Ok(State(3, 0))},
      {"named call", "{\"file\":\"good.wav\",\"uid\":3}", Ok(State(3, 0))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CallMethod(host, "PlayAudioFile", c.params), c.expected);
  }
  // Only the two accepted requests reached the call.
  const std::vector<std::string> played = {"good.wav", "good.wav"};
  // The clock stands still during the table, so the second accepted request cuts the first file at
  // 0 ms, and both answers show a count of 0.
  EXPECT_EQ(Record(3).PlayedFileNames(), played);
  EXPECT_TRUE(Record(5).played.empty());
  // Holds after successes and refusals alike: a reply that carries an error text has to be freed
  // too.
  EXPECT_EQ(host.RepliesFreed(), host.RepliesGiven());
}

TEST_F(SimulatorTest, PlayAudioFileNeedsAProfileDirectoryAndAnEstablishedCall) {
  WriteWav("good.wav", Constant(16000, 160, 1));
  EXPECT_EQ(Play("good.wav"), Error(-1, "no established call"));
  host.AddCall(2, "CALLING", CallEvent::kNone);
  EXPECT_EQ(Play("good.wav"), Error(-1, "no established call"));
  // The call exists already, so this changes its state; for a uid not yet known, as in later
  // tests, the same method creates the call.
  host.EstablishCall(2, CallEvent::kNone);
  host.SetProfileDirectory(L"");
  EXPECT_EQ(Play("good.wav"), Error(-1, "no profile directory"));
  // A trailing separator on the directory is harmless.
  host.SetProfileDirectory(profile.path() + L"\\");
  EXPECT_EQ(Play("good.wav"), Ok(State(2, 0)));
}

TEST_F(SimulatorTest, TheCounterChangesWhenAFileHasPlayedToItsEnd) {
  struct Case {
    uint32_t rate;
    size_t samples;
    DWORD lastPlayingMs;  // the file still plays this long after its start
    DWORD endMs;          // and has ended this long after it
  };
  // The end is the length rounded up to a whole millisecond: 11025 samples at 22050 Hz are exactly
  // 500 ms, while 100 samples at 8000 Hz are 12.5 ms, so the file still plays at 12 and has ended
  // at 13.
  const Case cases[] = {
      {16000, 16000, 999, 1000},
      {22050, 11025, 499, 500},
      {8000, 100, 12, 13},  // 12.5 ms
      {16000, 0, 0, 0},     // an empty file ends at once
  };
  host.AddCall(3, "ESTABLISHED", CallEvent::kNone);
  int expectedCount = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.samples << " samples at " << c.rate << " Hz");
    // The same name is written anew with another length in each round, so the simulator has to
    // read the file at every request; a remembered copy would end at the wrong time.
    WriteWav("tone.wav", Constant(c.rate, c.samples, 1000));
    const DWORD start = now;
    // The answer carries the count from before this file, even for the empty one; its end shows
    // only in the next poll, which may come at the same tick.
    ASSERT_EQ(Play("tone.wav"), Ok(State(3, expectedCount)));
    // An empty file has no moment at which it plays, so there is nothing to check before its end.
    if (c.endMs > 0) {
      now = start + c.lastPlayingMs;
      EXPECT_EQ(AudioState(3), Ok(State(3, expectedCount)));
      EXPECT_EQ(Record(3).input, AudioInput::kFile);
    }
    now = start + c.endMs;
    // The call is the same in all rounds, so the count runs on from one file to the next and is
    // never reset.
    ++expectedCount;
    EXPECT_EQ(AudioState(3), Ok(State(3, expectedCount)));
    now = start + c.endMs + 60000;  // later polls see the same count
    EXPECT_EQ(AudioState(3), Ok(State(3, expectedCount)));
    const CallRecord call = Record(3);
    EXPECT_EQ(call.input, AudioInput::kSilence) << "silent until the input is reset";
    EXPECT_EQ(call.played.back().end, PlayEnd::kCompleted);
    EXPECT_EQ(call.played.back().playedSamples, c.samples);
    EXPECT_EQ(call.played.back().startTick, start);
  }
  // The microphone comes back only when the plug-in asks for it.
  EXPECT_EQ(CallMethod(host, "SetAudioInput", "{\"configured\":true,\"uid\":3}"), Ok("{}"));
  EXPECT_EQ(Record(3).input, AudioInput::kMicrophone);
  // Going back to the microphone leaves the count as it was.
  EXPECT_EQ(Record(3).audioErrorCount, expectedCount);
}

TEST_F(SimulatorTest, ASecondFileCutsTheFirstAtTheElapsedPosition) {
  WriteWav("a.wav", Constant(16000, 16000, 1000));   // 1 s
  WriteWav("b.wav", Constant(22050, 11025, -2000));  // 0.5 s
  host.EstablishCall(3, CallEvent::kNone);
  const DWORD start = now;
  ASSERT_EQ(Play("a.wav", 3), Ok(State(3, 0)));
  // 250 ms at 16 samples per millisecond make the 4000 samples expected below, both as played and
  // as recorded.
  now = start + 250;
  EXPECT_EQ(Play("b.wav", 3), Ok(State(3, 0))) << "a cut is no audio error";
  CallRecord call = Record(3);
  ASSERT_EQ(call.played.size(), 2u);
  EXPECT_EQ(call.played[0].end, PlayEnd::kCut);
  EXPECT_EQ(call.played[0].playedSamples, 4000u);
  EXPECT_EQ(call.played[0].playedMs, 250u);
  EXPECT_EQ(call.played[1].end, PlayEnd::kPlaying);
  EXPECT_EQ(call.recording.size(), 4000u);

  // a.wav would have ended by now: it no longer counts.
  now = start + 250 + 499;
  // b.wav began at 250 ms and lasts 500 ms, so its end is at 750 ms; at 749 ms the count is still
  // 0.
  EXPECT_EQ(AudioState(3), Ok(State(3, 0)));
  now = start + 250 + 500;
  EXPECT_EQ(AudioState(3), Ok(State(3, 1)));
  call = Record(3);
  EXPECT_EQ(call.played[1].end, PlayEnd::kCompleted);
  EXPECT_EQ(call.played[1].playedMs, 500u);
  // 250 ms of a.wav, then b.wav resampled from 22.05 to 16 kHz.
  std::vector<int16_t> expected(4000, 1000);
  // 11025 samples at 22050 Hz last half a second, which is 8000 samples at the recording's 16 kHz.
  expected.insert(expected.end(), 8000, -2000);
  EXPECT_EQ(call.recording, expected);
}

TEST_F(SimulatorTest, TheRecordingHoldsWhatWasPlayedAndIsSavedAsOneWav) {
  PcmSound speech;
  speech.sampleRate = 22050;
  // A sawtooth from 0 to 4950 that starts again every 100 samples: unlike a constant level it
  // shows whether resampling keeps the start and the rise.
  for (int i = 0; i < 22050; ++i) speech.samples.push_back(static_cast<int16_t>((i % 100) * 50));
  WriteWav("Parlix_silence.wav", Constant(16000, 3200, 0));
  WriteWav("Parlix_1.wav", speech);
  host.EstablishCall(7, CallEvent::kNone);

  const DWORD start = now;
  ASSERT_EQ(Play("Parlix_silence.wav", 7).code, 0);
  now = start + 200;
  // The 3200 silent samples last exactly 200 ms, so the first file has just ended when this one
  // starts: it counts as completed, not cut, and the count is already 1.
  ASSERT_EQ(Play("Parlix_1.wav", 7), Ok(State(7, 1)));
  now = start + 200 + 400;  // cut off by the microphone after 400 ms
  ASSERT_EQ(CallMethod(host, "SetAudioInput", "{\"configured\":true,\"uid\":7}").code, 0);

  const CallRecord call = Record(7);
  ASSERT_EQ(call.played.size(), 2u);
  EXPECT_FALSE(call.played[0].audible);
  EXPECT_EQ(call.played[0].end, PlayEnd::kCompleted);
  EXPECT_TRUE(call.played[1].audible);
  EXPECT_EQ(call.played[1].end, PlayEnd::kInputRestored);
  EXPECT_EQ(call.played[1].playedSamples, 8820u);  // 400 ms at 22.05 kHz
  // 200 ms of silence and 400 ms of speech at 16 samples per millisecond; the speech is counted
  // here at the recording's rate, and in playedSamples at the file's own.
  ASSERT_EQ(call.recording.size(), 3200u + 6400u);
  EXPECT_TRUE(call.RecordingHasSound());
  for (size_t i = 0; i < 3200; ++i) ASSERT_EQ(call.recording[i], 0) << i;
  // Resampled speech: the first sample is kept, the ramp keeps rising.
  EXPECT_EQ(call.recording[3200], 0);
  // One step in the recording is about 1.38 samples of the source (22050 / 16000), so this sample
  // falls between the source values 50 and 100.
  EXPECT_GT(call.recording[3201], 0);

  const std::wstring saved = profile / L"call7.wav";
  ASSERT_TRUE(host.SaveRecording(7, saved));
  std::string bytes;
  ASSERT_TRUE(testing_support::ReadFileBytes(saved, bytes));
  // A 44-byte header and two bytes for each 16-bit sample: 9600 samples give 19244 bytes.
  EXPECT_EQ(bytes.size(), 44u + 2 * call.recording.size());
  PcmSound read;
  std::string error;
  ASSERT_TRUE(hostsim::ParsePcmWav(bytes, read, error)) << error;
  EXPECT_EQ(read.sampleRate, hostsim::kRecordingRate);
  EXPECT_EQ(read.samples, call.recording);
  EXPECT_FALSE(host.SaveRecording(8, profile / L"call8.wav")) << "no call 8";

  // A call that only heard silence has no sound in its recording.
  host.EstablishCall(9, CallEvent::kNone);
  ASSERT_EQ(Play("Parlix_silence.wav", 9).code, 0);
  now = now + 1000;
  // A second has passed, but the recording stops with the 200 ms file: the silence after the last
  // file is not added.
  EXPECT_EQ(Record(9).recording.size(), 3200u);
  EXPECT_FALSE(Record(9).RecordingHasSound());
}

// The pause between two files is part of the recording, as silence, so that
// the pauses a listener hears can be measured in it.
TEST_F(SimulatorTest, ThePauseBetweenTwoFilesIsRecordedAsSilence) {
  WriteWav("a.wav", Constant(16000, 1600, 1000));  // 100 ms
  WriteWav("b.wav", Constant(16000, 800, -500));   // 50 ms
  host.EstablishCall(7, CallEvent::kNone);
  const DWORD start = now;
  ASSERT_EQ(Play("a.wav", 7).code, 0);
  now = start + 350;  // a.wav ended at 100 ms: 250 ms without a file
  ASSERT_EQ(Play("b.wav", 7).code, 0);
  now = start + 380;  // b.wav cut after 30 ms: no pause before c
  ASSERT_EQ(Play("a.wav", 7).code, 0);
  now = start + 1000;
  ASSERT_EQ(CallMethod(host, "SetAudioInput", "{\"configured\":true,\"uid\":7}").code, 0);

  const CallRecord call = Record(7);
  std::vector<int16_t> expected(1600, 1000);
  // 250 ms without a file give 4000 zeros. With the 1600 samples of a.wav before them, b.wav
  // starts at 5600; its 480 samples (30 ms) put the third file at 6080, and the whole recording
  // has 7680.
  expected.insert(expected.end(), 4000, 0);
  expected.insert(expected.end(), 480, -500);
  expected.insert(expected.end(), 1600, 1000);
  EXPECT_EQ(call.recording, expected) << "nothing after the last file";
  ASSERT_EQ(call.played.size(), 3u);
  EXPECT_EQ(call.played[0].recordingStart, 0u);
  EXPECT_EQ(call.played[1].recordingStart, 5600u);
  EXPECT_EQ(call.played[2].recordingStart, 6080u);
  // The second argument is the shortest stretch to report, in milliseconds; the pause of 250 ms is
  // well above it.
  const std::vector<hostsim::SilentStretch> silences = hostsim::FindSilences(call.recording, 20);
  ASSERT_EQ(silences.size(), 1u);
  EXPECT_EQ(silences[0].start, 1600u);
  EXPECT_EQ(silences[0].length, 4000u);
  EXPECT_EQ(silences[0].Ms(), 250u);
  // Shorter stretches count only below their own limit; a recording's end counts.
  const std::vector<int16_t> edges = {0, 0, 0, 5, 0, 7, 0, 0};
  // The zeros form runs of 3, 1 and 2 samples, the first at the beginning and the last at the end;
  // with a limit of 0 all three are found.
  EXPECT_EQ(hostsim::FindSilences(edges, 0).size(), 3u);
  EXPECT_TRUE(hostsim::FindSilences(edges, 1).empty()) << "16 samples make 1 ms";

  // The longest wait within a stretch of the recording, and where a moment
  // lies in it.
  EXPECT_EQ(hostsim::LongestSilenceMs(call.recording, 0, call.recording.size()), 250u);
  // The silence covers samples 1600 to 5600. From 3200 on only 2400 samples of it are left, which
  // is 150 ms: a silence that reaches over the edge counts only with its part inside.
  EXPECT_EQ(hostsim::LongestSilenceMs(call.recording, 1600 + 1600, 7680), 150u);
  // The end is exclusive: the silence begins at sample 1600, just outside this range.
  EXPECT_EQ(hostsim::LongestSilenceMs(call.recording, 0, 1600), 0u);
  // An end beyond the 7680 samples is accepted, and there is only sound from 7000 on. The empty
  // range on the next line gives 0 as well.
  EXPECT_EQ(hostsim::LongestSilenceMs(call.recording, 7000, 99999), 0u);
  EXPECT_EQ(hostsim::LongestSilenceMs(call.recording, 5, 5), 0u);
  // 350 ms times 16 is 5600, the place where b.wav starts. A moment before the first file is not
  // negative but gives 0.
  EXPECT_EQ(call.RecordingIndexAt(start + 350), 5600u);
  EXPECT_EQ(call.RecordingIndexAt(start - 10), 0u);
}

TEST_F(SimulatorTest, WithoutRecordsACallKeepsOnlyItsLatestFile) {
  // With records off, a new file replaces the entry of the one before and no samples are
  // collected; counting and the state of the latest file go on as usual.
  host.SetCallRecordsKept(false);
  WriteWav("a.wav", Constant(16000, 1600, 1000));  // 100 ms
  WriteWav("b.wav", Constant(16000, 3200, 500));   // 200 ms
  host.EstablishCall(7, CallEvent::kNone);
  const DWORD start = now;
  ASSERT_EQ(Play("a.wav", 7), Ok(State(7, 0)));
  now = start + 100;
  EXPECT_EQ(AudioState(7), Ok(State(7, 1))) << "the end still counts";
  ASSERT_EQ(Play("b.wav", 7), Ok(State(7, 1)));
  now = start + 150;
  CallRecord call = Record(7);
  EXPECT_EQ(call.PlayedFileNames(), std::vector<std::string>{"b.wav"});
  EXPECT_EQ(call.played[0].end, PlayEnd::kPlaying);
  EXPECT_TRUE(call.recording.empty());
  // b.wav started at 100 ms and lasts 200 ms, so it ends exactly here.
  now = start + 300;
  EXPECT_EQ(AudioState(7), Ok(State(7, 2)));
  call = Record(7);
  EXPECT_EQ(call.played[0].end, PlayEnd::kCompleted);
  EXPECT_EQ(call.played[0].playedSamples, 3200u);
  // Known although the recording is empty, so it cannot be taken from the recorded samples.
  EXPECT_TRUE(call.played[0].audible);
  EXPECT_TRUE(call.recording.empty());
}

TEST_F(SimulatorTest, RequestsCarryTheirArrivalTime) {
  host.EstablishCall(7, CallEvent::kNone);
  LARGE_INTEGER before, after;
  // Arrival times come from the performance counter and not from the clock the test sets, so they
  // can only be enclosed between two readings. Neighbouring readings may be equal, hence "less or
  // equal" below.
  QueryPerformanceCounter(&before);
  AudioState(7);
  AudioState(7);
  QueryPerformanceCounter(&after);
  const std::vector<hostsim::HostRequest> requests = host.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_LE(before.QuadPart, requests[0].arrival);
  EXPECT_LE(requests[0].arrival, requests[1].arrival);
  EXPECT_LE(requests[1].arrival, after.QuadPart);
}

TEST_F(SimulatorTest, CallsLiveUntilClosedAndThenAnswerMinusFive) {
  // Long enough to outlast the whole table, which moves the clock by 100 ms a step, so no count
  // changes because a file ended.
  WriteWav("long.wav", Constant(16000, 160000, 300));  // 10 s
  struct Step {
    const char* name;
    // Runs just before the step's request. The steps share one simulator and build on each other,
    // so their order matters.
    std::function<void()> action;
    const char* method;
    const char* params;
    Answer expected;
  };
  // Only the audio state of an unknown or closed call answers -5 without text; playing, input and
  // sidetone requests answer -1 with an error text. Without a chosen call the lowest established
  // uid is current, and closing the chosen one returns to that rule.
  const Step steps[] = {
      {"no calls", [] {}, "GetCalls", "{}", Ok("{\"calls\":[]}")},
      {"no current call", [] {}, "GetCallAudioState", "{}", Error(-1, "no established call")},
      {"unknown call", [] {}, "GetCallAudioState", "{\"uid\":4}", Answer{-5, std::nullopt}},
      {"ringing call exists", [&] { host.AddCall(4, "RINGING", CallEvent::kNone); },
       "GetCallAudioState", "{\"uid\":4}", Ok(State(4, 0))},
      {"but is not current", [] {}, "GetCallAudioState", "{}", Error(-1, "no established call")},
      {"established", [&] { host.EstablishCall(4, CallEvent::kNone); }, "GetCallAudioState", "{}",
       Ok(State(4, 0))},
      {"the lowest is current", [&] { host.EstablishCall(2, CallEvent::kNone); },
       "GetCallAudioState", "{}", Ok(State(2, 0))},
      {"listed", [] {}, "GetCalls", "{}",
       Ok("{\"calls\":[{\"stateName\":\"ESTABLISHED\",\"uid\":2},"
          "{\"stateName\":\"ESTABLISHED\",\"uid\":4}]}")},
      {"chosen current", [&] { host.SetCurrentCall(4); }, "GetCallAudioState", "{}",
       Ok(State(4, 0))},
      {"plays into the current call", [] {}, "PlayAudioFile", "{\"file\":\"long.wav\"}",
       Ok(State(4, 0))},
      {"closed", [&] { host.CloseCall(4, CallEvent::kNone); }, "GetCallAudioState",
       "{\"uid\":4}", Answer{-5, std::nullopt}},
      {"current falls back", [] {}, "GetCallAudioState", "{}", Ok(State(2, 0))},
      {"no longer listed", [] {}, "GetCalls", "{}",
       Ok("{\"calls\":[{\"stateName\":\"ESTABLISHED\",\"uid\":2}]}")},
      {"no file into a closed call", [] {}, "PlayAudioFile",
       "{\"file\":\"long.wav\",\"uid\":4}", Error(-1, "no call 4")},
      {"no input for a closed call", [] {}, "SetAudioInput", "{\"configured\":true,\"uid\":4}",
       Error(-1, "no call 4")},
      {"no sidetone for a closed call", [] {}, "Sidetone",
       "{\"level\":10,\"state\":true,\"uid\":4}", Error(-1, "no call 4")},
      {"the uid again is a new call", [&] { host.EstablishCall(4, CallEvent::kNone); },
       "GetCallAudioState", "{\"uid\":4}", Ok(State(4, 0))},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.action();
    EXPECT_EQ(CallMethod(host, step.method, step.params), step.expected);
    now = now + 100;
  }
  // The first call 4 kept nothing into the second; closing cut its file.
  EXPECT_TRUE(Record(4).played.empty());
  EXPECT_FALSE(Record(4).closed);
  host.CloseCall(2, CallEvent::kNone);
  // The test can still read a closed call's record, while the plug-in's request for the same uid
  // is answered with -5.
  const CallRecord closed = Record(2);
  EXPECT_TRUE(closed.closed);
  EXPECT_EQ(closed.stateName, "CLOSED");
}

TEST_F(SimulatorTest, ClosingACallCutsItsFile) {
  WriteWav("long.wav", Constant(16000, 160000, 300));
  host.EstablishCall(6, CallEvent::kNone);
  ASSERT_EQ(Play("long.wav").code, 0);
  now = now + 300;
  host.CloseCall(6, CallEvent::kNone);
  const CallRecord call = Record(6);
  ASSERT_EQ(call.played.size(), 1u);
  EXPECT_EQ(call.played[0].end, PlayEnd::kCallClosed);
  EXPECT_EQ(call.played[0].playedMs, 300u);
  // 300 ms at 16 samples per millisecond, the part played before the call closed.
  EXPECT_EQ(call.recording.size(), 4800u);
  // Well past the 10 s at which the file would have ended by itself.
  now = now + 20000;
  EXPECT_EQ(Record(6).audioErrorCount, 0) << "a closed call counts nothing";
}

TEST_F(SimulatorTest, SidetoneAndAudioInputRequestsAreCheckedAndRecordedPerCall) {
  host.EstablishCall(3, CallEvent::kNone);
  host.EstablishCall(5, CallEvent::kNone);
  struct Case {
    const char* method;
    const char* params;
    Answer expected;
  };
  // Refused rows name calls 3 and 5 too, so the checks after the loop also show that a refused
  // request leaves the earlier settings of a call as they were.
  const Case cases[] = {
      {"Sidetone", "{\"level\":120,\"state\":true,\"uid\":3}", Ok("{}")},
      {"Sidetone", "{\"level\":0,\"state\":false,\"uid\":5}", Ok("{}")},
      {"Sidetone", "{\"level\":50,\"state\":true,\"uid\":9}", Error(-1, "no call 9")},
      {"Sidetone", "{\"state\":true,\"uid\":3}", Error(-2, "state and level are needed")},
      {"Sidetone", "{\"level\":50,\"state\":1,\"uid\":3}", Error(-2, "state and level are needed")},
      {"Sidetone", "{\"level\":50,\"state\":true}", Error(-2, "uid is not an unsigned number")},
      {"Sidetone", "7", Error(-2, "parameters are not a JSON object")},
      {"SetAudioInput", "{\"configured\":true,\"uid\":5}", Ok("{}")},
      {"SetAudioInput", "{\"configured\":false,\"uid\":5}",
       Error(-2, "only \\\"configured\\\": true is supported")},
      {"SetAudioInput", "{\"configured\":true}", Error(-2, "uid is not an unsigned number")},
      {"SetAudioInput", "{\"configured\":true,\"uid\":8}", Error(-1, "no call 8")},
      {"GetCallAudioState", "{\"uid\":\"3\"}", Error(-2, "uid is not an unsigned number")},
      {"NoSuchMethod", "{}", Answer{-3, std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.params);
    EXPECT_EQ(CallMethod(host, c.method, c.params), c.expected);
  }
  const CallRecord three = Record(3);
  EXPECT_TRUE(three.sidetoneSet);
  EXPECT_TRUE(three.sidetoneOn);
  EXPECT_EQ(three.sidetoneLevel, 120);
  const CallRecord five = Record(5);
  // Tells a sidetone switched off by request from one never requested, since off and level 0 alone
  // could not show the difference.
  EXPECT_TRUE(five.sidetoneSet);
  EXPECT_FALSE(five.sidetoneOn);
  EXPECT_EQ(five.sidetoneLevel, 0);
  EXPECT_EQ(five.input, AudioInput::kMicrophone);
  // Every request is recorded as sent, refused ones included.
  EXPECT_EQ(host.RequestsFor("Sidetone").size(), 7u);
}

TEST_F(SimulatorTest, ScriptedRepliesReplaceTheSimulatedBehaviour) {
  WriteWav("good.wav", Constant(16000, 1600, 5));
  host.EstablishCall(3, CallEvent::kNone);
  host.SetReply("PlayAudioFile", -1, std::string("{\"error\":\"busy\"}"));
  EXPECT_EQ(Play("good.wav"), Error(-1, "busy"));
  // The scripted answer is given in place of the real handling, so the file never gets to the
  // call.
  EXPECT_TRUE(Record(3).played.empty());
  host.ClearReply("PlayAudioFile");
  EXPECT_EQ(Play("good.wav"), Ok(State(3, 0)));
}

TEST_F(SimulatorTest, AHostThatCannotPlayIntoCallsOrNeverCountsErrors) {
  WriteWav("good.wav", Constant(16000, 1600, 5));  // 100 ms
  host.EstablishCall(3, CallEvent::kNone);

  // Cannot play: -5 without any reply text, nothing reaches the call.
  host.SetPlaybackAvailable(false);
  EXPECT_EQ(Play("good.wav"), (Answer{-5, std::nullopt}));
  // With playback available this name would be refused with -2; the -5 shows that availability is
  // decided before the parameters are looked at.
  EXPECT_EQ(Play("../bad.wav"), (Answer{-5, std::nullopt}));
  EXPECT_TRUE(Record(3).played.empty());

  // Never counts: the file still ends and leaves silence, the counter stays.
  host.SetPlaybackAvailable(true);
  host.SetAudioErrorCountFrozen(true);
  ASSERT_EQ(Play("good.wav"), Ok(State(3, 0)));
  now = now + 60000;
  EXPECT_EQ(AudioState(3), Ok(State(3, 0)));
  EXPECT_EQ(Record(3).played.back().end, PlayEnd::kCompleted);
  EXPECT_EQ(Record(3).input, AudioInput::kSilence);

  host.SetAudioErrorCountFrozen(false);
  ASSERT_EQ(Play("good.wav"), Ok(State(3, 0)));
  now = now + 100;
  // The end that passed while the counter was frozen is not made up for: only the new file counts,
  // so the result is 1 and not 2.
  EXPECT_EQ(AudioState(3), Ok(State(3, 1)));
}

TEST(HostSimClock, AFileEndsByTheSystemClock) {
  testing_support::ScratchDir profile(L"parlix-hostsim");
  // Built without the fixture and without SetClock, so here time passes by itself.
  HostSimulator host;
  host.SetProfileDirectory(profile.path());
  ASSERT_TRUE(hostsim::WritePcmWav(profile / L"short.wav", Constant(16000, 4800, 700)));  // 0.3 s
  host.EstablishCall(3, CallEvent::kNone);
  ASSERT_EQ(CallMethod(host, "PlayAudioFile", "{\"file\":\"short.wav\"}"), Ok(State(3, 0)));
  // Polls until the count reaches 1. The 30 s are only an upper limit for a busy machine; the file
  // itself lasts 0.3 s.
  EXPECT_TRUE(HostSimulator::WaitUntil(
      [&] { return CallMethod(host, "GetCallAudioState", "{\"uid\":3}") == Ok(State(3, 1)); },
      30000));
  const std::optional<CallRecord> call = host.Call(3);
  ASSERT_TRUE(call.has_value());
  EXPECT_EQ(call->played.back().end, PlayEnd::kCompleted);
  EXPECT_EQ(call->recording, std::vector<int16_t>(4800, 700));
}

TEST(HostSimEvents, CallStateEventsReachTheAttachedPlugInOnTheChosenThread) {
  struct Case {
    const char* name;
    // The size in bytes that the plug-in's table claims; at 20 it ends before the onEvent entry,
    // so no event may be sent.
    int32_t pluginTableSize;  // 0: no plug-in attached
    CallEvent how;
    bool delivered;
    bool otherThread;
  };
  const Case cases[] = {
      {"other thread", 28, CallEvent::kOtherThread, true, true},
      {"this thread", 28, CallEvent::kThisThread, true, false},
      {"no event", 28, CallEvent::kNone, false, false},
      {"table without onEvent", 20, CallEvent::kOtherThread, false, false},
      {"nothing attached", 0, CallEvent::kOtherThread, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh simulator for each case, so the list of sent events holds nothing from the case
    // before.
    testing_support::PluginInstall install;
    if (c.pluginTableSize > 0) install.Attach(20, c.pluginTableSize);
    install.host.AddCall(5, "RINGING", c.how);
    install.host.EstablishCall(5, c.how);
    install.host.CloseCall(5, c.how);
    const std::vector<hostsim::SentEvent> events = install.host.SentEvents();
    if (!c.delivered) {
      EXPECT_TRUE(events.empty());
      continue;
    }
    const char* expected[] = {"{\"uid\":5,\"stateName\":\"RINGING\"}",
                              "{\"uid\":5,\"stateName\":\"ESTABLISHED\"}",
                              "{\"uid\":5,\"stateName\":\"CLOSED\"}"};
    // Has to stop the case on another count, because the loop indexes the three expected texts by
    // event number.
    ASSERT_EQ(events.size(), 3u);
    for (size_t i = 0; i < events.size(); ++i) {
      EXPECT_EQ(events[i].name, "call_state");
      EXPECT_EQ(events[i].json, expected[i]);
      // The ids differ exactly when the event came on another thread, so one comparison covers
      // both kinds of delivery.
      EXPECT_EQ(events[i].threadId != GetCurrentThreadId(), c.otherThread);
    }
  }
}

}  // namespace
