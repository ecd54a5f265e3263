// Library binding and generation cases the real sherpa-onnx cannot produce on
// demand, played by the stand-in DLL: missing functions, an empty or missing
// generation result, and C++ exceptions raised inside the library.
//
// Order matters in this program: after the first caught exception the
// stand-in stays mapped for the rest of the process, so the exception test
// comes last.
#include "speech/SpeechEngine.h"
#include "speech/SpeechLibrary.h"

#include "SpeechHarness.h"
#include "TestSupport.h"
#include "util/text/TextUtil.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

using namespace parlix;
using namespace testing_support;

namespace {

const std::string kCppExceptionText =
    "exception 0xE06D7363 in sherpa-onnx (C++ exception - model not supported by this sherpa-onnx "
    "/ onnxruntime build?)";

bool DllMapped(const std::wstring& directory) {
  return GetModuleHandleW((directory + L"\\sherpa-onnx-c-api.dll").c_str()) != nullptr;
}

class StandinTest : public ::testing::Test {
 protected:
  void TearDown() override { UnloadSpeechLibrary(); }

  // Loads the full stand-in and a model with the given behaviour.
  void LoadStandinModel(SpeechEngine& engine, const std::string& name,
                        const std::string& behaviour) {
    std::string error;
    ASSERT_EQ(LoadSpeechLibrary(StandinLibraryDir(L"full"), error), kLibraryLoaded) << error;
    const VoiceConfig voice = WriteStandinVoice(scratch_.path(), name, behaviour);
    config_.numThreads = 1;
    config_.modelType = "vits";
    config_.model = scratch_.path() + L"\\" + Utf8ToWide(voice.Model);
    config_.tokens = scratch_.path() + L"\\" + Utf8ToWide(voice.Tokens);
    ASSERT_EQ(LoadModel(engine, config_, error), kModelLoaded) << error;
  }

  ScratchDir scratch_{L"parlix-standin"};
  FakeHost log_;
  EngineConfig config_;
};

TEST_F(StandinTest, MissingFunctionsAreListedAndNothingStaysLoaded) {
  struct Case {
    const wchar_t* variant;
    std::string missing;
  };
  const Case cases[] = {
      {L"no-generate", "SherpaOnnxOfflineTtsGenerateWithConfig"},
      {L"missing-two", "SherpaOnnxOfflineTtsNumSpeakers, SherpaOnnxDestroyOfflineTtsGeneratedAudio"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.variant));
    std::string error;
    EXPECT_EQ(LoadSpeechLibrary(StandinLibraryDir(c.variant), error), kLibraryFunctionsMissing);
    EXPECT_EQ(error,
              "sherpa-onnx library: missing functions (version 1.13.8 with TTS support is "
              "required): " +
                  c.missing);
    EXPECT_FALSE(IsSpeechLibraryLoaded());
    EXPECT_FALSE(DllMapped(StandinLibraryDir(c.variant)));
  }
}

TEST_F(StandinTest, GenerationWithoutUsableAudioFails) {
  struct Case {
    const char* behaviour;
    std::string error;
  };
  const Case cases[] = {
      {"generate=empty\n", "no audio generated (text without speakable characters?)"},
      {"generate=null\n", "speech generation failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behaviour);
    SpeechEngine engine;
    LoadStandinModel(engine, "model", c.behaviour);
    std::vector<int16_t> samples = {1, 2, 3};
    std::string error;
    EXPECT_EQ(GenerateSpeech(engine, "Hello.", 0, 1.0f, nullptr, samples, error),
              kGenerateFailed);
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(samples.empty());
  }
}

// Last in this program (see the top): the stand-in stays mapped afterwards.
TEST_F(StandinTest, ExceptionsInsideTheLibraryAreCaughtAndPinIt) {
  std::string error;
  {
    SpeechEngine engine;
    LoadStandinModel(engine, "throws", "generate=throw\n");
    std::vector<int16_t> samples;
    EXPECT_EQ(GenerateSpeech(engine, "Hello.", 0, 1.0f, nullptr, samples, error),
              kGenerateFailed);
    EXPECT_EQ(error, "speech generation failed: " + kCppExceptionText);
    EXPECT_TRUE(LibraryExceptionSeen());

    const VoiceConfig voice =
        WriteStandinVoice(scratch_.path(), "create-throws", "create=throw\n");
    EngineConfig throwing = config_;
    throwing.model = scratch_.path() + L"\\" + Utf8ToWide(voice.Model);
    SpeechEngine other;
    EXPECT_EQ(LoadModel(other, throwing, error), kModelException);
    EXPECT_EQ(error, "failed to load model " + WideToUtf8(throwing.model) + ": " +
                         kCppExceptionText);
    EXPECT_EQ(other.tts, nullptr);
  }
  UnloadSpeechLibrary();
  EXPECT_EQ(CountLines(log_, "sherpa-onnx library is not unloaded (exception occurred in it)\n"), 1u);
  EXPECT_FALSE(IsSpeechLibraryLoaded());
  EXPECT_TRUE(DllMapped(StandinLibraryDir(L"full")));

  // Another directory's library still loads and works beside the pinned one.
  const std::wstring otherDir = scratch_ / L"other-library";
  ASSERT_TRUE(CopyTree(StandinLibraryDir(L"full"), otherDir));
  ASSERT_EQ(LoadSpeechLibrary(otherDir, error), kLibraryLoaded) << error;
  SpeechEngine engine;
  config_.model = scratch_.path() + L"\\" + Utf8ToWide(WriteStandinVoice(scratch_.path(), "fine", "").Model);
  ASSERT_EQ(LoadModel(engine, config_, error), kModelLoaded) << error;
  std::vector<int16_t> samples;
  EXPECT_EQ(GenerateSpeech(engine, "Hi", 0, 1.0f, nullptr, samples, error), kGenerateDone);
  EXPECT_EQ(samples.size(), 200u);
}

}  // namespace
