// The speech worker with the real sherpa-onnx 1.13.8 library and two of the
// generated test voices: loading, speaking with either voice from the cache,
// and releasing the library when the worker ends.
#include "speech/worker/SpeechWorker.h"

#include "SpeechHarness.h"
#include "TestSupport.h"
#include "util/text/TextUtil.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace parlix;
using namespace testing_support;

namespace {

// The character voices emit exactly this many samples per character.
constexpr size_t kSamplesPerCharacter = 256;

VoiceConfig CharacterVoice(const std::string& directory, int32_t speaker) {
  VoiceConfig voice;
  voice.Name = directory;
  voice.ModelType = "vits";
  voice.Model = directory + "/model.onnx";
  voice.Tokens = directory + "/tokens.txt";
  voice.SpeakerId = speaker;
  return voice;
}

bool Audible(const std::vector<int16_t>& samples) {
  return std::any_of(samples.begin(), samples.end(), [](int16_t s) { return s > 1000; });
}

TEST(SpeechWorkerRealLibrary, LoadsSpeaksWithTwoCachedVoicesAndReleasesTheLibrary) {
  ASSERT_TRUE(SilenceDebuggerOutput());
  FakeHost log;
  ResultWindow window;
  Settings settings;
  settings.LibraryDir = WideToUtf8(SherpaLibraryDir());
  // One thread: no onnxruntime pool threads beside the worker, as few threads
  // as possible under the qemu emulation (see speech_worker_test.cpp).
  settings.NumThreads = 1;
  const VoiceConfig single = CharacterVoice("vits-coqui-en-parlix-test", 0);
  const VoiceConfig three = CharacterVoice("vits-coqui-en-parlix-test-3spk", 2);
  const EngineConfig singleConfig = BuildEngineConfig(single, settings, TestVoicesDir());
  const EngineConfig threeConfig = BuildEngineConfig(three, settings, TestVoicesDir());

  ASSERT_EQ(StartSpeechWorker(window.handle(), WM_SPEECH_RESULT), kWorkerStarted);
  const SpeechRequest load = MakeLoadRequest(singleConfig);
  const SpeechRequest first = MakeSpeakRequest(singleConfig, "hello");
  const SpeechRequest second = MakeSpeakRequest(threeConfig, "hi there", three.SpeakerId);
  const SpeechRequest third = MakeSpeakRequest(singleConfig, "again");
  std::vector<uint32_t> ids;
  for (const SpeechRequest* request : {&load, &first, &second, &third}) {
    ids.push_back(SubmitSpeechRequest(*request));
  }
  const bool submitted = std::count(ids.begin(), ids.end(), 0u) == 0;
  const bool arrived = window.WaitForId(ids.back());
  StopSpeechWorker();
  window.Drain();
  const bool libraryMapped = GetModuleHandleW(L"sherpa-onnx-c-api.dll") != nullptr;

  ASSERT_TRUE(submitted && arrived);
  ASSERT_EQ(window.Ids(), ids) << "results come in the order of the requests";
  const SpeechResult& loaded = *window.results()[0];
  EXPECT_EQ(loaded.status, kSpeechDone) << loaded.error;
  EXPECT_EQ(loaded.sampleRate, 16000);
  struct Expected {
    const SpeechRequest* request;
    int32_t sampleRate;
  };
  const Expected expected[] = {{&first, 16000}, {&second, 22050}, {&third, 16000}};
  for (size_t i = 0; i < 3; ++i) {
    const SpeechResult& result = *window.results()[i + 1];
    const std::string& text = expected[i].request->text;
    EXPECT_EQ(result.status, kSpeechDone) << text << ": " << result.error;
    EXPECT_EQ(result.sampleRate, expected[i].sampleRate) << text;
    EXPECT_EQ(result.samples.size(), text.size() * kSamplesPerCharacter) << text;
    EXPECT_TRUE(Audible(result.samples)) << text;
  }
  // Each model loaded once; the library came and went with the worker.
  EXPECT_EQ(CountLinesContaining(log, "Model " + WideToUtf8(singleConfig.model) + " loaded in "), 1u);
  EXPECT_EQ(CountLinesContaining(log, "Model " + WideToUtf8(threeConfig.model) + " loaded in "), 1u);
  EXPECT_EQ(CountLinesContaining(log, ", version 1.13.8\n"), 1u);
  EXPECT_FALSE(libraryMapped);
}

// A text of several sentences arrives in parts while the library works on
// the rest: one per sentence, in order, under the request's id; only the
// last carries the final status. A one-sentence text arrives whole, as one
// result, as it always did.
TEST(SpeechWorkerRealLibrary, ASpeakRequestIsPostedSentenceBySentence) {
  ASSERT_TRUE(SilenceDebuggerOutput());
  FakeHost log;
  ResultWindow window;
  Settings settings;
  settings.LibraryDir = WideToUtf8(SherpaLibraryDir());
  settings.NumThreads = 1;
  const EngineConfig config = BuildEngineConfig(CharacterVoice("vits-coqui-en-parlix-test", 0),
                                                settings, TestVoicesDir());

  ASSERT_EQ(StartSpeechWorker(window.handle(), WM_SPEECH_RESULT), kWorkerStarted);
  const uint32_t three = SubmitSpeechRequest(MakeSpeakRequest(config, "One. Two two. Three."));
  const uint32_t one = SubmitSpeechRequest(MakeSpeakRequest(config, "Just one sentence."));
  const bool arrived = window.WaitForId(one);
  StopSpeechWorker();
  window.Drain();

  ASSERT_TRUE(three != 0 && one != 0 && arrived);
  ASSERT_EQ(window.results().size(), 4u);
  struct Expected {
    uint32_t id;
    bool lastPart;
  };
  const Expected expected[] = {{three, false}, {three, false}, {three, true}, {one, true}};
  // The character frontend ends a sentence at its full stop; the blank after
  // it begins the next: "One.", " Two two.", " Three.".
  const size_t characters[] = {4, 9, 7, std::string("Just one sentence.").size()};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const SpeechResult& result = *window.results()[i];
    EXPECT_EQ(result.id, expected[i].id);
    EXPECT_EQ(result.kind, kRequestSpeak);
    EXPECT_EQ(result.lastPart, expected[i].lastPart);
    EXPECT_EQ(result.status, kSpeechDone) << result.error;
    EXPECT_EQ(result.sampleRate, 16000);
    EXPECT_TRUE(Audible(result.samples));
    EXPECT_EQ(result.samples.size(), characters[i] * kSamplesPerCharacter);
  }
}

}  // namespace
