// The guard around library calls, with the real sherpa-onnx 1.13.8: a damaged
// model makes the library throw a C++ exception out of its C API. The tests run
// in order in this program: LibraryExceptionSeen stays set once it is set.
#include "speech/SpeechEngine.h"
#include "speech/SpeechLibrary.h"
#include "util/text/TextUtil.h"

#include "FakeHost.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace parlix;
using testing_support::FakeHost;
using testing_support::SherpaLibraryDir;
using testing_support::TestVoicesDir;

namespace {

constexpr DWORD kOtherCode = 0xE0001234;
LONG g_otherCodeSeen = 0;

LONG WINAPI ContinueAfterOtherCode(EXCEPTION_POINTERS* pointers) {
  if (pointers->ExceptionRecord->ExceptionCode != kOtherCode) return EXCEPTION_CONTINUE_SEARCH;
  ++g_otherCodeSeen;
  return EXCEPTION_CONTINUE_EXECUTION;
}

void RaiseOtherCode(void* argument) {
  RaiseException(kOtherCode, 0, 0, nullptr);
  *static_cast<bool*>(argument) = true;  // reached only when execution continued
}

EngineConfig VoiceConfig(const wchar_t* directory) {
  EngineConfig config;
  config.numThreads = 1;
  config.modelType = "vits";
  config.model = TestVoicesDir() + L"\\" + directory + L"\\model.onnx";
  config.tokens = TestVoicesDir() + L"\\" + directory + L"\\tokens.txt";
  return config;
}

TEST(LibraryGuard, OtherExceptionCodesPassThrough) {
  // Only the library runtime's C++ exceptions are the guard's business: any
  // other code goes on to the next handler (here the process's last one).
  LPTOP_LEVEL_EXCEPTION_FILTER previous = SetUnhandledExceptionFilter(&ContinueAfterOtherCode);
  bool continued = false;
  uint32_t code = 0;
  const bool completed = GuardedLibraryCall(&RaiseOtherCode, &continued, &code);
  SetUnhandledExceptionFilter(previous);
  EXPECT_TRUE(completed);
  EXPECT_TRUE(continued);
  EXPECT_EQ(g_otherCodeSeen, 1);
  EXPECT_EQ(code, 0u);
  EXPECT_FALSE(LibraryExceptionSeen());
}

TEST(LibraryGuard, ExceptionTextNamesTheCode) {
  EXPECT_EQ(LibraryExceptionText(0xE06D7363),
            "exception 0xE06D7363 in sherpa-onnx (C++ exception - model not supported by this "
            "sherpa-onnx / onnxruntime build?)");
  EXPECT_EQ(LibraryExceptionText(0xC0000005), "exception 0xC0000005 in sherpa-onnx");
}

TEST(LibraryGuard, DamagedModelIsCaughtAndTheLibraryStaysUsable) {
  std::string error;
  ASSERT_EQ(LoadSpeechLibrary(SherpaLibraryDir(), error), kLibraryLoaded) << error;

  // Random bytes instead of a graph, around it what the plug-in's check reads:
  // onnxruntime throws while parsing it.
  const EngineConfig corrupt = VoiceConfig(L"damaged-graph-parlix-test");
  SpeechEngine engine;
  EXPECT_EQ(LoadModel(engine, corrupt, error), kModelException);
  EXPECT_EQ(error, "failed to load model " + WideToUtf8(corrupt.model) +
                       ": exception 0xE06D7363 in sherpa-onnx (C++ exception - model not "
                       "supported by this sherpa-onnx / onnxruntime build?)");
  EXPECT_EQ(engine.tts, nullptr);
  EXPECT_TRUE(LibraryExceptionSeen());

  // The same process goes on loading and speaking good models.
  ASSERT_EQ(LoadModel(engine, VoiceConfig(L"vits-coqui-en-parlix-test"), error), kModelLoaded)
      << error;
  std::vector<int16_t> samples;
  EXPECT_EQ(GenerateSpeech(engine, "Hello.", 0, 1.0f, nullptr, samples, error), kGenerateDone)
      << error;
  EXPECT_EQ(samples.size(), 6u * 256u);  // "hello." character by character
  // A second exception is caught just like the first.
  EXPECT_EQ(LoadModel(engine, corrupt, error), kModelException);
  engine.Destroy();

  // After an exception the DLL stays mapped; only the table is cleared.
  {
    FakeHost log;
    UnloadSpeechLibrary();
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Parlix: sherpa-onnx library is not "
                                                    "unloaded (exception occurred in it)\n"});
  }
  EXPECT_FALSE(IsSpeechLibraryLoaded());
  EXPECT_EQ(LibraryFunctions().SherpaOnnxCreateOfflineTts, nullptr);
  EXPECT_NE(GetModuleHandleW(L"sherpa-onnx-c-api.dll"), nullptr);
  EXPECT_TRUE(LibraryExceptionSeen());

  // Loading again works normally.
  ASSERT_EQ(LoadSpeechLibrary(SherpaLibraryDir(), error), kLibraryLoaded) << error;
  EXPECT_EQ(LoadModel(engine, VoiceConfig(L"vits-coqui-en-parlix-test"), error), kModelLoaded)
      << error;
}

}  // namespace
