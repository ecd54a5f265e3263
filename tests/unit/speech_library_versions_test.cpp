// Libraries of other versions are refused and released. A program of its own:
// under Wine on this bench, loading the 1.13.8 pair in a process where another
// version had been loaded and released crashes inside Wine.
#include "speech/SpeechLibrary.h"
#include "util/text/TextUtil.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace parlix;
using testing_support::SherpaPackageDir;

namespace {

TEST(SpeechLibraryVersions, OtherVersionsAreRefusedBeforeAnythingIsCreated) {
  // 2.0.3 changed its records: it would crash on the first creation call, so
  // the version must be checked right after loading.
  for (const wchar_t* version : {L"1.13.7", L"2.0.3"}) {
    SCOPED_TRACE(WideToUtf8(version));
    std::string error;
    EXPECT_EQ(LoadSpeechLibrary(SherpaPackageDir(L"sherpa-onnx-win-ia32", version), error),
              kLibraryWrongVersion);
    EXPECT_EQ(error, "sherpa-onnx library version " + WideToUtf8(version) +
                         " is not supported, version 1.13.8 is required");
    // Released again, together with the onnxruntime.dll it brought along.
    EXPECT_FALSE(IsSpeechLibraryLoaded());
    EXPECT_EQ(LibraryFunctions().SherpaOnnxGetVersionStr, nullptr);
    EXPECT_EQ(GetModuleHandleW(L"sherpa-onnx-c-api.dll"), nullptr);
    EXPECT_EQ(GetModuleHandleW(L"onnxruntime.dll"), nullptr);
  }
}

}  // namespace
