// Loading voice models and synthesising speech with the real sherpa-onnx 1.13.8
// library and the generated test voices. The library is loaded once for the
// whole program and stays loaded (espeak-ng keeps its first data directory for
// the process anyway). Some tests put a spy into the library's function table
// to see the exact records the engine hands over.
#include "speech/SpeechEngine.h"
#include "speech/SpeechLibrary.h"
#include "util/text/TextUtil.h"

#include "FakeHost.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <vector>

using namespace parlix;
using testing_support::FakeHost;
using testing_support::ScratchDir;
using testing_support::TestVoicesDir;

namespace {

// ---------------------------------------------------------------- test voices

struct TestVoice {
  const char* name;
  const wchar_t* directory;
  const char* modelType;
  const wchar_t* modelFile;
  bool espeak;  // has an espeak-ng-data directory
  bool voices;  // has a voices.bin
  // The rate and the speaker count are expected results: the tests compare them with the loaded
  // engine and with the numbers in the log line.
  int32_t sampleRate;
  int32_t speakers;
};

// Its output length can be worked out from the text, 256 samples per known character at normal
// speed, so the tests that need a predictable voice use this one.
const TestVoice kCharacters = {"character VITS", L"vits-coqui-en-parlix-test", "vits",
                               L"model.onnx", false, false, 16000, 1};
const TestVoice kThreeSpeakers = {"three-speaker VITS", L"vits-coqui-en-parlix-test-3spk", "",
                                  L"model.onnx", false, false, 22050, 3};
const TestVoice kPiper = {"Piper", L"vits-piper-en_US-parlix-test", "vits",
                          L"en_US-parlix-test.onnx", true, false, 22050, 1};
const TestVoice kKokoro = {"Kokoro", L"kokoro-en-parlix-test", "kokoro", L"model.onnx", true,
                           true, 24000, 3};
const TestVoice kKitten = {"Kitten", L"kitten-nano-en-parlix-test", "kitten",
                           L"model.fp16.onnx", true, true, 24000, 4};
// Holds copies, so the single voices have to be defined above it: objects in one source file are
// initialised from top to bottom.
const TestVoice kAllVoices[] = {kPiper, kCharacters, kThreeSpeakers, kKokoro, kKitten};

std::wstring VoiceDir(const TestVoice& voice) { return TestVoicesDir() + L"\\" + voice.directory; }

// Takes the directory separately from the voice so that a copy of a voice in another folder can be
// configured too. Lexicon and language keep their defaults; a path the family has no file for is
// left unset.
EngineConfig ConfigFor(const TestVoice& voice, const std::wstring& directory) {
  EngineConfig config;
  config.numThreads = 1;
  config.modelType = voice.modelType;
  config.model = directory + L"\\" + voice.modelFile;
  config.tokens = directory + L"\\tokens.txt";
  if (voice.espeak) config.dataDir = directory + L"\\espeak-ng-data";
  if (voice.voices) config.voicesFile = directory + L"\\voices.bin";
  return config;
}

EngineConfig ConfigFor(const TestVoice& voice) { return ConfigFor(voice, VoiceDir(voice)); }

std::string Utf8(const std::wstring& text) { return WideToUtf8(text); }

int PeakOf(const std::vector<int16_t>& samples) {
  int peak = 0;
  // Widened to int before abs: the magnitude of -32768 is 32768, which does not fit an int16_t.
  for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak;
}

// True for "Parlix: Model <path> loaded in <digits> ms, sample rate <r> Hz, <s> speaker(s)\n".
bool IsLoadLine(const std::string& line, const std::wstring& model, int32_t rate,
                int32_t speakers) {
  // The load time differs from run to run, so the line is split into a fixed head, a fixed tail
  // and a middle that is checked only for being digits.
  const std::string head = "Parlix: Model " + Utf8(model) + " loaded in ";
  const std::string tail = " ms, sample rate " + std::to_string(rate) + " Hz, " +
                           std::to_string(speakers) + " speaker(s)\n";
  // With "<=" at least one character must remain for the time. It also keeps the subtraction for
  // ms below from wrapping: if head and tail have 60 characters together, a line of 60 is refused
  // and one of 61 leaves a single digit.
  if (line.size() <= head.size() + tail.size()) return false;
  if (line.compare(0, head.size(), head) != 0) return false;
  if (line.compare(line.size() - tail.size(), tail.size(), tail) != 0) return false;
  const std::string ms = line.substr(head.size(), line.size() - head.size() - tail.size());
  return ms.find_first_not_of("0123456789") == std::string::npos;
}

// ---------------------------------------------------------------- spies

// Puts a replacement into one entry of the library's function table for the
// lifetime of the object.
template <typename Function>
class TableSwap {
 public:
  // ReplaceLibraryFunction returns the function that was in the entry before, and that is what the
  // destructor puts back.
  TableSwap(Function SpeechLibraryTable::*entry, Function replacement)
      : entry_(entry), saved_(ReplaceLibraryFunction(entry, replacement)) {}
  // Runs on early returns from a failed ASSERT as well, so a spy does not leak into the next test.
  // Two swaps of the same entry must end in reverse order, which scopes give by themselves.
  ~TableSwap() { ReplaceLibraryFunction(entry_, saved_); }
  // A copy would restore the entry a second time, possibly over a later replacement.
  TableSwap(const TableSwap&) = delete;
  TableSwap& operator=(const TableSwap&) = delete;

 private:
  Function SpeechLibraryTable::*entry_;
  Function saved_;
};

// Creation spy: keeps the configuration record and the strings it points to
// (they live only during the call) and returns no TTS object.
struct CapturedConfig {
  // The raw record. Pointer values in it are stale once the creation call returns, so tests read
  // the texts from strings and use bytes for numbers and zero checks.
  std::string bytes;
  std::map<size_t, std::string> strings;  // offset -> text; absent for null
};
// Global because the library's creation function has no user argument through which a spy could
// receive its own state.
CapturedConfig g_createdConfig;

// The last field checked, a float at offset 240, ends exactly here.
constexpr size_t kConfigBytes = 244;
// Offsets of the pointers in the record. Neighbours lie four bytes apart, so the table presupposes
// 4-byte pointers; it has to change together with the record's layout, or SpyCreate would read
// numbers as addresses.
constexpr size_t kConfigPointers[] = {0,   4,   8,   12,  28,  40,  76,  80,  84,  88,
                                      96,  100, 104, 108, 112, 116, 120, 228, 236};

const SherpaOnnxOfflineTts* __cdecl SpyCreate(const SherpaOnnxOfflineTtsConfig* config) {
  const char* bytes = reinterpret_cast<const char*>(config);
  // Given an explicit length because the record is full of zero bytes, at which a plain C string
  // assignment would stop.
  g_createdConfig.bytes.assign(bytes, kConfigBytes);
  g_createdConfig.strings.clear();
  for (size_t offset : kConfigPointers) {
    const char* text = nullptr;
    // memcpy reads the pointer out of the raw bytes without breaking the aliasing rules.
    std::memcpy(&text, bytes + offset, sizeof(text));
    // A null pointer gets no map entry while a pointer to empty text gets an empty one, so
    // comparing the whole map tells the two apart.
    if (text != nullptr) g_createdConfig.strings[offset] = text;
  }
  // LoadModel answers null with kModelRefused, which is the result the tests using this spy
  // expect.
  return nullptr;
}

// Copies a field out of a captured record. There is no bounds check, so callers assert the
// record's size first.
template <typename T>
T ValueAt(const std::string& bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

// Checks the half-open range from..to: AllZero(bytes, 44, 76) covers bytes 44 to 75. Adjacent
// sections can therefore share a boundary number.
bool AllZero(const std::string& bytes, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

// Generation spy: keeps the generation record, forwards to the real library
// with its own progress callback (which counts the calls and can raise a
// cancel flag from the library's thread) in front of the engine's.
struct GenerationSpy {
  std::string record;
  int progressCalls = 0;
  std::vector<float> progress;  // as each call reported it
  std::vector<size_t> counts;   // samples of each call
  // When set, SpyProgress stores 1 here on each call; null leaves cancelling out of the test.
  std::atomic<int32_t>* raiseOnProgress = nullptr;
  // SpyGenerate stores the engine's callback and argument here, and SpyProgress calls them from
  // inside the same generation.
  SherpaOnnxGeneratedAudioProgressCallbackWithArg engineCallback = nullptr;
  void* engineArgument = nullptr;
};
GenerationSpy g_spy;
// The function SpyGenerate forwards to. It must be read from the table before a swap, otherwise
// the spy would call itself without end; SetUp does this ahead of each test body.
GenerateWithConfigFn g_realGenerate = nullptr;

// The unnamed last parameter is the null that SpyGenerate passes; the state comes from g_spy
// instead.
int32_t __cdecl SpyProgress(const float* samples, int32_t n, float progress, void*) {
  ++g_spy.progressCalls;
  g_spy.progress.push_back(progress);
  g_spy.counts.push_back(static_cast<size_t>(n));
  // Raised before the engine's callback runs, so the engine sees the flag in this very call and
  // not one sentence later.
  if (g_spy.raiseOnProgress != nullptr) g_spy.raiseOnProgress->store(1);
  // The engine's answer goes back unchanged: 1 lets the library go on, 0 stops it.
  return g_spy.engineCallback(samples, n, progress, g_spy.engineArgument);
}

const SherpaOnnxGeneratedAudio* __cdecl SpyGenerate(
    const SherpaOnnxOfflineTts* tts, const char* text, const SherpaOnnxGenerationConfig* config,
    SherpaOnnxGeneratedAudioProgressCallbackWithArg callback, void* argument) {
  // Copied at once because the record belongs to the caller and need not outlive the call.
  g_spy.record.assign(reinterpret_cast<const char*>(config), 36);
  // Both must be stored before the real function starts, since it calls SpyProgress while it is
  // still running. The engine has to pass a callback on every generation, even without a flag or a
  // sink.
  g_spy.engineCallback = callback;
  g_spy.engineArgument = argument;
  return g_realGenerate(tts, text, config, &SpyProgress, nullptr);
}

// ---------------------------------------------------------------- fixture

class SpeechEngineTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. The result is kept rather than asserted here, so
  // that SetUp can report it with the library's error text for each test.
  static void SetUpTestSuite() {
    std::string error;
    loadCode_ = LoadSpeechLibrary(testing_support::SherpaLibraryDir(), error);
    loadError_ = error;
  }

  void SetUp() override {
    // A fatal failure in SetUp makes googletest skip the test body, so no test goes on to call
    // through a function table that was not filled.
    ASSERT_EQ(loadCode_, kLibraryLoaded) << loadError_;
    // Clears counts, captured records and the raise flag pointer, which would otherwise point to a
    // local variable of an earlier test.
    g_spy = GenerationSpy();
    g_realGenerate = LibraryFunctions().SherpaOnnxOfflineTtsGenerateWithConfig;
  }

  // Loads the voice into engine; fails the test when it does not load.
  static void Load(SpeechEngine& engine, const TestVoice& voice) {
    std::string error;
    // ASSERT returns only from this helper, so the calling test carries on after a failed load. It
    // also requires a void function, which is why the engine is passed in and not returned.
    ASSERT_EQ(LoadModel(engine, ConfigFor(voice), error), kModelLoaded) << error;
  }

  // Speaks without a cancel flag or a sink, so the whole text is in the returned vector. It uses
  // EXPECT because ASSERT cannot be used in a function that returns a value.
  static std::vector<int16_t> Speak(SpeechEngine& engine, const std::string& text,
                                    int32_t speaker = 0, float speed = 1.0f) {
    std::vector<int16_t> samples;
    std::string error;
    EXPECT_EQ(GenerateSpeech(engine, text, speaker, speed, nullptr, samples, error),
              kGenerateDone)
        << error;
    return samples;
  }

  static int32_t loadCode_;
  static std::string loadError_;
};

int32_t SpeechEngineTest::loadCode_ = -1;
std::string SpeechEngineTest::loadError_;

// ---------------------------------------------------------------- loading and speaking

TEST_F(SpeechEngineTest, EveryFamilyLoadsAndSpeaks) {
  for (const TestVoice& voice : kAllVoices) {
    SCOPED_TRACE(voice.name);
    SpeechEngine engine;
    {
      // The host lives just for this block, so the single line counted below belongs to the load
      // and not to later speech.
      FakeHost log;
      Load(engine, voice);
      // Must be fatal: the next check indexes the first line.
      ASSERT_EQ(log.lines().size(), 1u);
      EXPECT_TRUE(IsLoadLine(log.lines()[0], ConfigFor(voice).model, voice.sampleRate,
                             voice.speakers))
          << log.lines()[0];
    }
    EXPECT_NE(engine.tts, nullptr);
    EXPECT_EQ(engine.sampleRate, voice.sampleRate);
    EXPECT_EQ(engine.numSpeakers, voice.speakers);

    // Half scale peaks near 16383, so the bound of 8000 below leaves ample room for quieter sounds
    // while still catching near-silent output.
    const std::vector<int16_t> shortText = Speak(engine, "Hello.");
    const std::vector<int16_t> longText = Speak(engine, "Hello world, how are you today.");
    ASSERT_FALSE(shortText.empty());
    EXPECT_GT(PeakOf(shortText), 8000);  // the voices speak at half scale
    EXPECT_GT(longText.size(), 2 * shortText.size());
    EXPECT_EQ(Speak(engine, "Hello."), shortText);  // deterministic
    EXPECT_EQ(engine.sampleRate, voice.sampleRate);

    // Twice the speed gives half the samples. Multiplying the shorter result keeps the comparison
    // exact, where dividing an odd length would hide a lost sample.
    EXPECT_EQ(Speak(engine, "Hello.", 0, 2.0f).size() * 2, shortText.size());
    EXPECT_EQ(Speak(engine, "Hello.", 0, 0.5f).size(), shortText.size() * 2);
  }
}

TEST_F(SpeechEngineTest, CharacterVoiceSpeaksEveryCharacterOfItsTokens) {
  // 256 samples per character found in tokens.txt: the text reaches the model
  // unchanged and at the configured length scale.
  SpeechEngine engine;
  Load(engine, kCharacters);
  // "Hello world" has 11 characters including the space: 11 * 256 = 2816 samples, and 1408 at
  // double speed.
  EXPECT_EQ(Speak(engine, "Hello world").size(), 11u * 256u);
  EXPECT_EQ(Speak(engine, "Hello world", 0, 2.0f).size(), 11u * 128u);
}

TEST_F(SpeechEngineTest, SpeakerIdReachesTheModel) {
  for (const TestVoice& voice : {kThreeSpeakers, kKokoro, kKitten}) {
    SCOPED_TRACE(voice.name);
    SpeechEngine engine;
    Load(engine, voice);
    const std::vector<int16_t> first = Speak(engine, "Hello.", 0);
    // Speaker numbers start at 0, so a model with three speakers is asked for speaker 2, the
    // highest valid one.
    const std::vector<int16_t> last = Speak(engine, "Hello.", voice.speakers - 1);
    // Equal length with different samples shows that only the sound changed, not the text or the
    // speed.
    EXPECT_EQ(first.size(), last.size());
    EXPECT_NE(first, last);
  }
}

TEST_F(SpeechEngineTest, SpeakersOutsideTheModelAreRefusedBeforeTheLibrary) {
  // The library itself would quietly fall back to speaker 0.
  SpeechEngine single;
  // Two engines are loaded side by side, and each refusal has to quote the speaker count of its
  // own model.
  Load(single, kCharacters);
  SpeechEngine three;
  Load(three, kThreeSpeakers);
  struct Case {
    const char* name;
    SpeechEngine* engine;
    int32_t speaker;
    const char* expected;
  };
  const Case cases[] = {
      {"one speaker, speaker 1", &single, 1, "speaker ID 1 out of range (model has 1 speaker(s))"},
      {"one speaker, speaker -1", &single, -1,
       "speaker ID -1 out of range (model has 1 speaker(s))"},
      {"three speakers, speaker 3", &three, 3,
       "speaker ID 3 out of range (model has 3 speaker(s))"},
      {"three speakers, speaker -1", &three, -1,
       "speaker ID -1 out of range (model has 3 speaker(s))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableSwap<GenerateWithConfigFn> spy(
        &SpeechLibraryTable::SherpaOnnxOfflineTtsGenerateWithConfig, &SpyGenerate);
    // g_spy outlives the loop, so the record is cleared to make sure that a filled one can only
    // come from this case.
    g_spy.record.clear();
    // Starts with five samples to prove that a refused call empties the vector and does not leave
    // old speech in it.
    std::vector<int16_t> samples(5, 7);
    std::string error;
    EXPECT_EQ(GenerateSpeech(*c.engine, "Hello.", c.speaker, 1.0f, nullptr, samples, error),
              kGenerateFailed);
    EXPECT_EQ(error, c.expected);
    EXPECT_TRUE(samples.empty());
    EXPECT_TRUE(g_spy.record.empty());  // the library was not asked
  }
  // The spy is gone by now, and the engine must still speak after having refused requests.
  EXPECT_FALSE(Speak(single, "Hello.", 0).empty());
}

TEST_F(SpeechEngineTest, GenerationRecordCarriesSpeedAndSpeaker) {
  SpeechEngine engine;
  Load(engine, kThreeSpeakers);
  // Measured with normal speed as the reference length for the cases below that end up at speed 1.
  const size_t normalSize = Speak(engine, "Hello.").size();
  TableSwap<GenerateWithConfigFn> spy(
      &SpeechLibraryTable::SherpaOnnxOfflineTtsGenerateWithConfig, &SpyGenerate);
  struct Case {
    const char* name;
    float speed;
    int32_t speaker;
    float sentSpeed;
  };
  // Zero and negative speeds are replaced by 1.0 before the record is built: -2.0 arrives as 1.0,
  // while 1.5 passes unchanged.
  const Case cases[] = {
      {"normal speed", 1.0f, 0, 1.0f},
      {"faster, last speaker", 1.5f, 2, 1.5f},
      {"zero speed", 0.0f, 1, 1.0f},
      {"negative speed", -2.0f, 0, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int16_t> samples = Speak(engine, "Hello.", c.speaker, c.speed);
    // Fatal because ValueAt and AllZero read the record without checking its length.
    ASSERT_EQ(g_spy.record.size(), 36u);
    EXPECT_EQ(ValueAt<float>(g_spy.record, 0), 0.2f);  // silence_scale
    EXPECT_EQ(ValueAt<float>(g_spy.record, 4), c.sentSpeed);
    EXPECT_EQ(ValueAt<int32_t>(g_spy.record, 8), c.speaker);
    // The remaining 24 bytes must be zero, so the engine sends nothing beyond silence scale, speed
    // and speaker.
    EXPECT_TRUE(AllZero(g_spy.record, 12, 36));
    // Also catches a speed that is right in the record but changes the result; the speaker does
    // not alter the length.
    if (c.sentSpeed == 1.0f) {
      EXPECT_EQ(samples.size(), normalSize);
    }
  }
}

TEST_F(SpeechEngineTest, CancellingDuringGenerationStopsAtTheNextProgressCall) {
  const std::string text = "One. Two. Three. Four. Five. Six.";
  SpeechEngine engine;
  Load(engine, kCharacters);
  TableSwap<GenerateWithConfigFn> spy(
      &SpeechLibraryTable::SherpaOnnxOfflineTtsGenerateWithConfig, &SpyGenerate);

  // Not cancelled: the library reports progress after every sentence.
  std::atomic<int32_t> flag{0};
  std::vector<int16_t> samples;
  std::string error;
  ASSERT_EQ(GenerateSpeech(engine, text, 0, 1.0f, &flag, samples, error), kGenerateDone) << error;
  // Six sentences give six calls, which shows that in the second run there were five more calls to
  // save.
  EXPECT_EQ(g_spy.progressCalls, 6);
  EXPECT_FALSE(samples.empty());

  // The flag goes up on the library's thread while it generates.
  g_spy = GenerationSpy();
  // SpyProgress raises the flag and then asks the engine, so the first of the six calls already
  // answers 0 and the library stops there.
  g_spy.raiseOnProgress = &flag;
  error.clear();
  // samples still holds the speech of the first run, so the emptiness check below shows that a
  // cancelled call discards what was there.
  EXPECT_EQ(GenerateSpeech(engine, text, 0, 1.0f, &flag, samples, error), kGenerateCancelled);
  EXPECT_EQ(g_spy.progressCalls, 1);
  EXPECT_TRUE(samples.empty());
  // Cancelling is reported by the return code alone; it leaves no error text for the caller to
  // show.
  EXPECT_EQ(error, "");
}

TEST_F(SpeechEngineTest, ProgressCallbackAnswersFromTheFlagAndHandsOverSentences) {
  // Converted to 16 bits these become 16383, -16383 and 32767, the values expected at the sink.
  const float sentence[] = {0.5f, -0.5f, 1.0f};
  struct Case {
    const char* name;
    bool withSink;
    bool cancelled;
    bool held;  // an earlier sentence stayed in the result
    bool sinkThrows;
    int32_t count;  // samples in the call
    float progress;
    int32_t answer;
    // Counted in samples, not sentences: one sentence of three samples gives 3.
    size_t handedOver;
    bool holding;  // afterwards
  };
  // Progress below 1 means more sentences follow, so this one can go to the sink; at 1 it stays in
  // the result. Once one has stayed, the later ones must stay too, because handing one over would
  // play it ahead of the held one.
  const Case cases[] = {
      {"no sink: goes on", false, false, false, false, 3, 0.5f, 1, 0, false},
      {"cancelled: stops, hands nothing", true, true, false, false, 3, 0.5f, 0, 0, false},
      {"a sentence before the last: handed over", true, false, false, false, 3, 0.5f, 1, 3,
       false},
      {"the last sentence stays in the result", true, false, false, false, 3, 1.0f, 1, 0, true},
      {"after one stayed, all stay", true, false, true, false, 3, 0.5f, 1, 0, true},
      {"a call without samples changes nothing", true, false, false, false, 0, 0.5f, 1, 0,
       false},
      {"the sink throws: stops", true, false, false, true, 3, 0.5f, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<int32_t> flag{c.cancelled ? 1 : 0};
    std::vector<std::vector<int16_t>> received;
    std::vector<int32_t> rates;
    const SentenceSink sink = [&](std::vector<int16_t>& samples, int32_t rate) {
      if (c.sinkThrows) throw std::bad_alloc();
      received.push_back(samples);
      rates.push_back(rate);
    };
    GenerationProgress progress;
    progress.cancelFlag = &flag;
    progress.sentences = c.withSink ? &sink : nullptr;
    progress.sampleRate = 22050;
    // Set by hand to stand for an earlier call of the same generation that kept its sentence.
    progress.holding = c.held;
    // The call without samples passes a null pointer with a count of 0, so the callback must look
    // at the count before it reads.
    EXPECT_EQ(GenerationProgressCallback(c.count > 0 ? sentence : nullptr, c.count, c.progress,
                                         &progress),
              c.answer);
    EXPECT_EQ(progress.handedOver, c.handedOver);
    EXPECT_EQ(progress.holding, c.holding);
    // An exception from the sink must not travel through the library's C interface, so the
    // callback catches it, records it here and answers 0.
    EXPECT_EQ(progress.sinkFailed, c.sinkThrows);
    if (c.handedOver != 0) {
      EXPECT_EQ(received, (std::vector<std::vector<int16_t>>{{16383, -16383, 32767}}));
      EXPECT_EQ(rates, std::vector<int32_t>{22050});
    } else {
      EXPECT_TRUE(received.empty());
    }
  }
  // With no state at all the callback answers 1, which lets the generation go on.
  EXPECT_EQ(GenerationProgressCallback(sentence, 3, 0.5f, nullptr), 1);
}

// What the library hands to the progress callback, as the streamed speech
// relies on it: with max_num_sentences 1 it calls once per sentence with that
// sentence's samples alone (not the text so far), progress reaches 1 with the
// last sentence only, and the returned audio is the sentences one after
// another.
TEST_F(SpeechEngineTest, TheLibraryHandsOverEachSentenceAndReturnsThemAllInOrder) {
  // The sentences grow from one word to three, so their lengths alone would reveal a wrong order
  // or a repeated sentence.
  const std::string text = "One. Two two. Three three three.";
  for (const TestVoice& voice : kAllVoices) {
    SCOPED_TRACE(voice.name);
    SpeechEngine engine;
    Load(engine, voice);
    // Both reference results are made without a sink, and before the spy is placed; the swap ends
    // with each round, so the next voice starts with the real function again.
    const std::vector<int16_t> whole = Speak(engine, text);
    const std::vector<int16_t> first = Speak(engine, "One.");

    g_spy = GenerationSpy();
    TableSwap<GenerateWithConfigFn> spy(
        &SpeechLibraryTable::SherpaOnnxOfflineTtsGenerateWithConfig, &SpyGenerate);
    std::vector<std::vector<int16_t>> sentences;
    std::vector<int32_t> rates;
    const SentenceSink sink = [&](std::vector<int16_t>& samples, int32_t rate) {
      // The sink gets a non-const vector and may take its contents, so the engine cannot rely on
      // them after the call.
      sentences.push_back(std::move(samples));
      rates.push_back(rate);
    };
    std::vector<int16_t> rest;
    std::string error;
    ASSERT_EQ(GenerateSpeech(engine, text, 0, 1.0f, nullptr, rest, error, &sink), kGenerateDone)
        << error;
    // The third call is made for the last sentence although the sink does not receive it, hence
    // three calls but two entries in sentences.
    EXPECT_EQ(g_spy.progressCalls, 3);
    EXPECT_EQ(g_spy.progress, (std::vector<float>{1.0f / 3, 2.0f / 3, 1.0f}));
    // Each call's own samples: the first is the first sentence spoken alone.
    ASSERT_EQ(g_spy.counts.size(), 3u);
    ASSERT_EQ(sentences.size(), 2u) << "all but the last sentence";
    EXPECT_EQ(sentences[0], first);
    EXPECT_EQ(sentences[0].size(), g_spy.counts[0]);
    EXPECT_EQ(sentences[1].size(), g_spy.counts[1]);
    // GenerateSpeech has to leave out the samples already handed over; otherwise a listener would
    // hear the first two sentences again.
    EXPECT_EQ(rest.size(), g_spy.counts[2]) << "the last sentence stays in the result";
    EXPECT_LT(sentences[0].size(), sentences[1].size());
    EXPECT_LT(sentences[1].size(), rest.size());
    EXPECT_EQ(rates, (std::vector<int32_t>{voice.sampleRate, voice.sampleRate}));
    // Streamed parts and the remainder, put end to end, must equal the speech made in one piece:
    // no sample lost, doubled or converted differently.
    std::vector<int16_t> joined = sentences[0];
    joined.insert(joined.end(), sentences[1].begin(), sentences[1].end());
    joined.insert(joined.end(), rest.begin(), rest.end());
    EXPECT_EQ(joined, whole);

    // One sentence: the callback's only call is the last; nothing is handed over.
    g_spy = GenerationSpy();
    sentences.clear();
    ASSERT_EQ(GenerateSpeech(engine, "One.", 0, 1.0f, nullptr, rest, error, &sink), kGenerateDone)
        << error;
    EXPECT_EQ(g_spy.progress, std::vector<float>{1.0f});
    EXPECT_TRUE(sentences.empty());
    EXPECT_EQ(rest, first);
  }
}

TEST_F(SpeechEngineTest, ASinkThatThrowsFailsTheTextAndStopsTheLibrary) {
  SpeechEngine engine;
  Load(engine, kCharacters);
  TableSwap<GenerateWithConfigFn> spy(
      &SpeechLibraryTable::SherpaOnnxOfflineTtsGenerateWithConfig, &SpyGenerate);
  const SentenceSink sink = [](std::vector<int16_t>&, int32_t) { throw std::bad_alloc(); };
  // Filled beforehand to show that the failure clears it; a caller must not play leftovers as the
  // end of the text.
  std::vector<int16_t> rest(4, 1);
  std::string error;
  EXPECT_EQ(GenerateSpeech(engine, "One. Two. Three.", 0, 1.0f, nullptr, rest, error, &sink),
            kGenerateFailed);
  // A failing sink stops the library with the same answer as a cancel, so the engine has to tell
  // the two apart and report this as a failure with its own text.
  EXPECT_EQ(error, "speech generation failed: a sentence could not be handed over");
  EXPECT_TRUE(rest.empty());
  EXPECT_EQ(g_spy.progressCalls, 1) << "stopped after the first sentence";
}

TEST_F(SpeechEngineTest, EmptyTextGivesNoResult) {
  SpeechEngine engine;
  Load(engine, kCharacters);
  std::vector<int16_t> samples;
  std::string error;
  // Empty text counts as a failure and not as a success with zero samples.
  EXPECT_EQ(GenerateSpeech(engine, "", 0, 1.0f, nullptr, samples, error), kGenerateFailed);
  EXPECT_EQ(error, "speech generation failed");
}

TEST_F(SpeechEngineTest, DestroyedEngineCannotSpeak) {
  SpeechEngine engine;
  Load(engine, kCharacters);
  engine.Destroy();
  EXPECT_EQ(engine.tts, nullptr);
  EXPECT_EQ(engine.sampleRate, 0);
  EXPECT_EQ(engine.numSpeakers, 0);
  std::vector<int16_t> samples(3, 1);
  std::string error;
  // The engine check comes before the speaker check: with a speaker count of 0, speaker 0 would
  // otherwise be reported as out of range.
  EXPECT_EQ(GenerateSpeech(engine, "Hello.", 0, 1.0f, nullptr, samples, error), kGenerateFailed);
  EXPECT_EQ(error, "TTS engine not created");
  EXPECT_TRUE(samples.empty());
}

// ---------------------------------------------------------------- refusals

TEST_F(SpeechEngineTest, BadConfigurationsAreRefusedBeforeTheLibrary) {
  const std::wstring dir = VoiceDir(kKitten);
  // The folder exists and only the file does not, so the refusal comes from the file check itself.
  const std::wstring missing = dir + L"\\missing.txt";
  struct Case {
    const char* name;
    EngineConfig config;
    std::string expected;
  };
  std::vector<Case> cases;
  // Starts from a valid configuration and lets one small function spoil it, so each expected
  // message can be traced to that change. The parameter is auto because every lambda has a type of
  // its own.
  auto add = [&](const char* name, const TestVoice& voice, auto change, std::string expected) {
    EngineConfig config = ConfigFor(voice);
    change(config);
    cases.push_back({name, config, expected});
  };
  add("type with a capital", kKokoro, [](EngineConfig& c) { c.modelType = "Kokoro"; },
      "unsupported model type: Kokoro");
  add("unknown type", kCharacters, [](EngineConfig& c) { c.modelType = "matcha"; },
      "unsupported model type: matcha");
  add("no model", kCharacters, [](EngineConfig& c) { c.model.clear(); }, "model not configured");
  // Existing is not enough, the model has to be a file; the espeak data below is the opposite
  // case, where a file is refused because a directory is needed.
  add("model is a directory", kCharacters, [&](EngineConfig& c) { c.model = dir; },
      "model not found: " + Utf8(dir));
  add("no tokens", kPiper, [](EngineConfig& c) { c.tokens.clear(); }, "tokens not configured");
  add("tokens missing", kPiper, [&](EngineConfig& c) { c.tokens = missing; },
      "tokens not found: " + Utf8(missing));
  add("espeak data missing", kPiper, [&](EngineConfig& c) { c.dataDir = missing; },
      "espeak-ng data directory not found: " + Utf8(missing));
  add("espeak data is a file", kPiper, [&](EngineConfig& c) { c.dataDir = c.tokens; },
      "espeak-ng data directory not found: " + Utf8(ConfigFor(kPiper).tokens));
  // The lexicon is optional, as this voice loads without one, but a path that is given must exist.
  add("lexicon deleted", kCharacters, [&](EngineConfig& c) { c.lexicon = missing; },
      "lexicon not found: " + Utf8(missing));
  add("Kitten without voices", kKitten, [](EngineConfig& c) { c.voicesFile.clear(); },
      "voices file not configured");
  add("Kokoro without voices", kKokoro, [](EngineConfig& c) { c.voicesFile.clear(); },
      "voices file not configured");
  add("voices missing", kKokoro, [&](EngineConfig& c) { c.voicesFile = missing; },
      "voices file not found: " + Utf8(missing));
  // VITS needs no voices file, yet a configured one is still checked.
  add("VITS with a missing voices file", kCharacters,
      [&](EngineConfig& c) { c.voicesFile = missing; }, "voices file not found: " + Utf8(missing));
  // Two things are wrong here, and the message names the model: the checks stop at the first
  // problem, model before tokens.
  add("model checked first", kKitten,
      [&](EngineConfig& c) {
        c.model = missing;
        c.tokens.clear();
      },
      "model not found: " + Utf8(missing));

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpeechEngine engine;
    // Starting from a loaded engine proves that the old voice is released even when the new
    // configuration never reaches the library.
    Load(engine, kCharacters);  // a failed load leaves the engine empty
    std::string error;
    EXPECT_EQ(LoadModel(engine, c.config, error), kModelBadConfig);
    EXPECT_EQ(error, c.expected);
    EXPECT_EQ(engine.tts, nullptr);
    EXPECT_EQ(engine.sampleRate, 0);
    EXPECT_EQ(engine.numSpeakers, 0);
  }
}

TEST_F(SpeechEngineTest, ModelTheLibraryRefusesGivesCode2) {
  // An espeak-ng data directory without its files: the library returns null.
  ScratchDir emptyData;
  EngineConfig config = ConfigFor(kPiper);
  // The directory exists, so the engine's own checks pass and the refusal is the library's, which
  // is why the code is kModelRefused and not kModelBadConfig.
  config.dataDir = emptyData.path();
  SpeechEngine engine;
  std::string error;
  EXPECT_EQ(LoadModel(engine, config, error), kModelRefused);
  EXPECT_EQ(error, "failed to create TTS from model " + Utf8(config.model) +
                       " (wrong model type or files?)");
  EXPECT_EQ(engine.tts, nullptr);
}

// The long path a narrow path handed to the library names.
std::wstring LongPathOf(const std::string& narrow) {
  const std::wstring path = Utf8ToWide(narrow);  // plain ASCII
  wchar_t buffer[1024] = {};
  const DWORD length = GetLongPathNameW(path.c_str(), buffer, 1024);
  // GetLongPathNameW returns 0 on failure and the required size when the buffer is too small, so
  // both cases give an empty string, which then matches no real path.
  return length > 0 && length < 1024 ? std::wstring(buffer, length) : std::wstring();
}

bool SamePathIgnoringCase(const std::wstring& a, const std::wstring& b) {
  // Windows paths ignore case, and the long form may differ in case from the path the test put
  // together. The ordinal comparison does not depend on the user's language.
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

TEST_F(SpeechEngineTest, PathsReachTheLibraryAsPlainAscii) {
  ScratchDir scratch;
  struct Case {
    const char* name;
    std::wstring directory;
    bool ascii;
  };
  const Case cases[] = {
      {"ASCII", VoiceDir(kPiper), true},
      {"accented letter", scratch / L"Coqui \u00E9", false},
      {"Cyrillic", scratch / L"\u0413\u043E\u043B\u043E\u0441", false},
      {"Chinese", scratch / L"\u4E2D\u6587\u8BED\u97F3", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.ascii) {
      // The files must really exist, since Windows has short names only for existing paths, and
      // the engine checks them before it calls the library.
      ASSERT_TRUE(testing_support::CopyTree(VoiceDir(kPiper), c.directory));
    }
    TableSwap<CreateOfflineTtsFn> spy(&SpeechLibraryTable::SherpaOnnxCreateOfflineTts, &SpyCreate);
    const EngineConfig config = ConfigFor(kPiper, c.directory);
    SpeechEngine engine;
    std::string error;
    EXPECT_EQ(LoadModel(engine, config, error), kModelRefused);
    // The error text names the path as the user wrote it.
    EXPECT_EQ(error, "failed to create TTS from model " + Utf8(config.model) +
                         " (wrong model type or files?)");
    // Offsets of model, tokens and data directory in the VITS section, which is the one a Piper
    // voice fills.
    const std::pair<size_t, std::wstring> paths[] = {
        {0, config.model}, {8, config.tokens}, {12, config.dataDir}};
    for (const auto& path : paths) {
      const std::string& handed = g_createdConfig.strings[path.first];
      EXPECT_TRUE(IsPlainAscii(Utf8ToWide(handed))) << handed;
      if (c.ascii) {
        EXPECT_EQ(handed, Utf8(path.second));  // handed over unchanged
      } else {
        EXPECT_NE(handed, Utf8(path.second));
        // The library gets a different spelling of the path; expanding it again must lead back to
        // the same file.
        EXPECT_TRUE(SamePathIgnoringCase(LongPathOf(handed), path.second)) << handed;
      }
    }
  }
}

TEST_F(SpeechEngineTest, VoicesInNonAsciiFoldersLoadAndSpeak) {
  ScratchDir scratch;
  struct Case {
    const char* name;
    TestVoice voice;
    std::wstring directory;
  };
  const Case cases[] = {
      {"character VITS, accented letter", kCharacters, scratch / L"Coqui \u00E9"},
      {"Piper, Cyrillic", kPiper, scratch / L"\u0413\u043E\u043B\u043E\u0441 \u00E9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Copies the whole voice, because this test runs the real library, which opens the files
    // through the paths it is given.
    ASSERT_TRUE(testing_support::CopyTree(VoiceDir(c.voice), c.directory));
    FakeHost log;
    const EngineConfig config = ConfigFor(c.voice, c.directory);
    SpeechEngine engine;
    std::string error;
    ASSERT_EQ(LoadModel(engine, config, error), kModelLoaded) << error;
    ASSERT_EQ(log.lines().size(), 1u);
    // The log shows the path as configured, not the converted form handed to the library.
    EXPECT_TRUE(IsLoadLine(log.lines()[0], config.model, c.voice.sampleRate, c.voice.speakers))
        << log.lines()[0];
    std::vector<int16_t> samples;
    ASSERT_EQ(GenerateSpeech(engine, "Hello world", 0, 1.0f, nullptr, samples, error),
              kGenerateDone)
        << error;
    EXPECT_GT(PeakOf(samples), 1000);
  }
}

TEST_F(SpeechEngineTest, WithoutAShortFormPathsGoInTheAnsiCodePage) {
  // Only existing paths have a short form; for others the ANSI code page
  // conversion applies, and it refuses what would be lost.
  const UINT codePage = GetACP();
  // The expected bytes hold for code page 1252 only, where the c with cedilla is the single byte
  // E7 and Chinese characters have no code.
  if (codePage != 1252) GTEST_SKIP() << "ANSI code page " << codePage << ", not 1252";
  ScratchDir scratch;
  std::string out;
  std::string error;
  // Nothing is created under this name, so there is no short form to fall back on.
  const std::wstring latin = scratch / L"voix fran\u00E7aise\\model.onnx";
  EXPECT_TRUE(ToLibraryPath(latin, "model", out, error));
  EXPECT_EQ(out, WideToAnsi(latin));
  // The literal is split because a hex escape takes in every hex digit that follows; unsplit, the
  // "a" would become part of the number.
  EXPECT_NE(out.find("fran\xE7" "aise"), std::string::npos);

  const std::wstring chinese = scratch / L"\u4E2D\u6587\\tokens.txt";
  EXPECT_FALSE(ToLibraryPath(chinese, "tokens", out, error));
  EXPECT_EQ(error,
            "tokens: path contains characters not supported by sherpa-onnx (outside system "
            "code page): " +
                Utf8(chinese));

  // A missing file in such a folder is reported with its long name.
  EngineConfig config = ConfigFor(kCharacters, scratch / L"\u0413\u043E\u043B\u043E\u0441");
  SpeechEngine engine;
  EXPECT_EQ(LoadModel(engine, config, error), kModelBadConfig);
  EXPECT_EQ(error, "model not found: " + Utf8(config.model));
}

// ---------------------------------------------------------------- the configuration record

TEST_F(SpeechEngineTest, ConfigurationRecordFillsOnlyTheFamilySection) {
  TableSwap<CreateOfflineTtsFn> spy(&SpeechLibraryTable::SherpaOnnxCreateOfflineTts, &SpyCreate);
  struct Section {
    size_t begin;
    size_t end;
  };
  // Half-open byte ranges of the family sections. Bytes 32 to 43 between them hold the thread
  // count, the debug switch and the provider, and 44 to 75 belong to matcha.
  const Section vits = {0, 32}, kokoro = {76, 108}, kitten = {108, 128};
  struct Case {
    const char* name;
    TestVoice voice;
    int32_t numThreads;
    // Thread counts below 1 are raised to 1: 0 and -2 both arrive as 1, while 3 stays 3.
    int32_t sentThreads;
    // Offsets missing here are expected to be null, such as 28 in the VITS section and 96 in the
    // Kokoro one.
    std::map<size_t, std::string> strings;  // family section only
    Section section;
    std::vector<Section> zeroSections;
  };
  const EngineConfig piper = ConfigFor(kPiper);
  const EngineConfig koko = ConfigFor(kKokoro);
  const EngineConfig kit = ConfigFor(kKitten);
  const std::vector<Case> cases = {
      {"vits", kPiper, 3, 3,
       {{0, Utf8(piper.model)}, {4, ""}, {8, Utf8(piper.tokens)}, {12, Utf8(piper.dataDir)}},
       vits, {kokoro, kitten}},
      {"kokoro", kKokoro, 0, 1,
       {{76, Utf8(koko.model)},
        {80, Utf8(koko.voicesFile)},
        {84, Utf8(koko.tokens)},
        {88, Utf8(koko.dataDir)},
        {100, ""},
        {104, "en-us"}},
       kokoro, {vits, kitten}},
      {"kitten", kKitten, -2, 1,
       {{108, Utf8(kit.model)},
        {112, Utf8(kit.voicesFile)},
        {116, Utf8(kit.tokens)},
        {120, Utf8(kit.dataDir)}},
       kitten, {vits, kokoro}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineConfig config = ConfigFor(c.voice);
    config.numThreads = c.numThreads;
    // Set for all three families, but just the Kokoro case lists it, at offset 104; in the others
    // it must not show up.
    config.lang = "en-us";
    SpeechEngine engine;
    std::string error;
    // Emptied so that a record left by the previous case cannot satisfy the checks when the spy is
    // not called.
    g_createdConfig = CapturedConfig();
    EXPECT_EQ(LoadModel(engine, config, error), kModelRefused);  // the spy creates nothing
    EXPECT_EQ(error, "failed to create TTS from model " + Utf8(config.model) +
                         " (wrong model type or files?)");
    const std::string& bytes = g_createdConfig.bytes;
    // Fatal because the reads below go up to the last byte without a bounds check.
    ASSERT_EQ(bytes.size(), kConfigBytes);

    std::map<size_t, std::string> expected = c.strings;
    // The provider is the one string shared by the families, so it is added here and not repeated
    // in each case.
    expected[40] = "cpu";
    EXPECT_EQ(g_createdConfig.strings, expected);  // every other pointer is null
    EXPECT_EQ(ValueAt<int32_t>(bytes, 32), c.sentThreads);
    EXPECT_EQ(ValueAt<int32_t>(bytes, 36), 0);  // debug
    EXPECT_TRUE(AllZero(bytes, 44, 76));        // matcha
    EXPECT_TRUE(AllZero(bytes, 128, 228));      // the library's further sections
    for (const Section& zero : c.zeroSections) EXPECT_TRUE(AllZero(bytes, zero.begin, zero.end));
    EXPECT_EQ(ValueAt<int32_t>(bytes, 232), 1);  // max_num_sentences
    EXPECT_EQ(ValueAt<float>(bytes, 240), 0.2f);  // silence_scale
    if (c.section.begin == vits.begin) {
      EXPECT_EQ(ValueAt<float>(bytes, 16), 0.667f);
      EXPECT_EQ(ValueAt<float>(bytes, 20), 0.8f);
      EXPECT_EQ(ValueAt<float>(bytes, 24), 1.0f);
    } else {
      // The length scale follows four pointers of four bytes: 76 + 16 = 92 for Kokoro and 108 + 16
      // = 124 for Kitten.
      EXPECT_EQ(ValueAt<float>(bytes, c.section.begin + 16), 1.0f);  // length_scale
    }
  }
}

// ---------------------------------------------------------------- sample conversion

TEST(FloatToPcm16, ScalesTruncatesAndClips) {
  struct Case {
    float in;
    int16_t out;
  };
  // The scale is 32767 and the fraction is cut off: 0.5 gives 16383.5 and so 16383. -1.0 gives
  // -32767, so -32768 is reached only by clipping, as with -1.5.
  const Case cases[] = {
      {1.5f, 32767},   {1.0f, 32767},    {0.99999994f, 32766}, {0.5f, 16383}, {0.0f, 0},
      {-0.5f, -16383}, {-1.0f, -32767}, {-1.5f, -32768},      {-1e9f, -32768}, {1e9f, 32767},
      // The product rounds to 16384.0 in single precision; truncating it in
      // x87 extended precision instead would give 16383.
      {0.5000152587890625f, 16384}, {-0.5000152587890625f, -16384},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(FloatToPcm16(c.in), c.out);
  }
}

}  // namespace
