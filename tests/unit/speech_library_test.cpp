// Loading the sherpa-onnx DLL pair: the checks before and after loading, run
// against the real packages. Every test here starts and ends with nothing
// loaded. The real library is loaded only once: under Wine on this bench
// (qemu user-mode emulation) loading the DLL pair a second time in one process
// after it was released crashes inside Wine more often than not. For the same
// reason the refusal of other versions has its own program
// (speech_library_versions_test.cpp).
#include "speech/SpeechEngine.h"
#include "speech/SpeechLibrary.h"
#include "util/text/TextUtil.h"

#include "FakeHost.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cwctype>

using namespace parlix;
using testing_support::FakeHost;
using testing_support::ScratchDir;
using testing_support::SherpaLibraryDir;
using testing_support::SherpaPackageDir;

namespace {

const wchar_t kLibraryDll[] = L"sherpa-onnx-c-api.dll";
const wchar_t kRuntimeDll[] = L"onnxruntime.dll";

std::string Utf8(const std::wstring& text) { return WideToUtf8(text); }

bool CopyFromLibrary(const std::wstring& name, const std::wstring& toDirectory) {
  return CopyFileW((SherpaLibraryDir() + L"\\" + name).c_str(),
                   (toDirectory + L"\\" + name).c_str(), FALSE) != 0;
}

bool NothingLoaded() {
  return !IsSpeechLibraryLoaded() && LibraryFunctions().SherpaOnnxGetVersionStr == nullptr &&
         LibraryFunctions().SherpaOnnxCreateOfflineTts == nullptr &&
         LibraryFunctions().SherpaOnnxDestroyOfflineTtsGeneratedAudio == nullptr &&
         GetModuleHandleW(kLibraryDll) == nullptr && GetModuleHandleW(kRuntimeDll) == nullptr;
}

// Holds a module loaded by the test itself.
struct ModuleRef {
  explicit ModuleRef(const std::wstring& path)
      : module(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) {}
  ~ModuleRef() {
    if (module != nullptr) FreeLibrary(module);
  }
  HMODULE module;
};

std::wstring ModulePath(HMODULE module) {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(module, path, MAX_PATH - 1);
  return path;
}

TEST(SpeechLibrary, ModelsCannotLoadWithoutTheLibrary) {
  SpeechEngine engine;
  EngineConfig config;
  config.model = L"C:\\model.onnx";
  std::string error;
  EXPECT_EQ(LoadModel(engine, config, error), kModelBadConfig);
  EXPECT_EQ(error, "sherpa-onnx library not loaded");
  EXPECT_EQ(engine.tts, nullptr);
}

TEST(SpeechLibrary, MissingFilesAreNamedWithTheirFullPath) {
  ScratchDir empty;
  // Only the presence of the files is checked before loading.
  ScratchDir onlyLibrary;
  ASSERT_TRUE(testing_support::WriteTextFile(onlyLibrary / kLibraryDll, "MZ"));
  ScratchDir onlyRuntime;
  ASSERT_TRUE(testing_support::WriteTextFile(onlyRuntime / kRuntimeDll, "MZ"));
  struct Case {
    const char* name;
    std::wstring directory;
    std::string expected;
  };
  const Case cases[] = {
      {"empty directory", empty.path(),
       "sherpa-onnx library not found: " + Utf8(empty / kLibraryDll)},
      {"directory with a trailing backslash", empty.path() + L"\\",
       "sherpa-onnx library not found: " + Utf8(empty / kLibraryDll)},
      {"runtime only", onlyRuntime.path(),
       "sherpa-onnx library not found: " + Utf8(onlyRuntime / kLibraryDll)},
      {"library only", onlyLibrary.path(),
       "onnxruntime.dll not found: " + Utf8(onlyLibrary / kRuntimeDll)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_EQ(LoadSpeechLibrary(c.directory, error), kLibraryFileMissing);
    EXPECT_EQ(error, c.expected);
    EXPECT_TRUE(NothingLoaded());
  }
}

TEST(SpeechLibrary, A64BitLibraryIsRefusedWithTheSystemError) {
  const std::wstring directory = SherpaPackageDir(L"sherpa-onnx-win-x64", L"1.13.8");
  std::string error;
  EXPECT_EQ(LoadSpeechLibrary(directory, error), kLibrarySystemError);
  EXPECT_EQ(error, "failed to load " + Utf8(directory + L"\\" + kLibraryDll) +
                       " (error 193) - onnxruntime.dll should be in the same directory, "
                       "32-bit DLLs are required");
  EXPECT_TRUE(NothingLoaded());
}

TEST(SpeechLibrary, AnotherOnnxRuntimeInTheProcessIsRefused) {
  ScratchDir elsewhere;
  ASSERT_TRUE(CopyFromLibrary(kRuntimeDll, elsewhere.path()));
  std::wstring loadedPath;
  {
    ModuleRef other(elsewhere / kRuntimeDll);
    ASSERT_NE(other.module, nullptr);
    loadedPath = ModulePath(other.module);
    std::string error;
    EXPECT_EQ(LoadSpeechLibrary(SherpaLibraryDir(), error), kLibraryFileMissing);
    EXPECT_EQ(error, "other onnxruntime.dll is already loaded by the process (" +
                         Utf8(loadedPath) + ") - incompatible with sherpa-onnx 1.13.8");
    EXPECT_FALSE(IsSpeechLibraryLoaded());
    EXPECT_EQ(GetModuleHandleW(kLibraryDll), nullptr);
  }
  EXPECT_EQ(loadedPath, elsewhere / kRuntimeDll);
  EXPECT_TRUE(NothingLoaded());
}

TEST(SpeechLibrary, LoadsOnceAndUnloads) {
  std::wstring upperRuntime = SherpaLibraryDir() + L"\\" + kRuntimeDll;
  for (wchar_t& c : upperRuntime) c = static_cast<wchar_t>(std::towupper(c));
  const std::wstring libraryPath = SherpaLibraryDir() + L"\\" + kLibraryDll;
  {
    // The same onnxruntime.dll, loaded by the host under another spelling.
    ModuleRef sameRuntime(upperRuntime);
    ASSERT_NE(sameRuntime.module, nullptr);
    ASSERT_NE(ModulePath(sameRuntime.module), SherpaLibraryDir() + L"\\" + kRuntimeDll);
    FakeHost log;
    std::string error;
    ASSERT_EQ(LoadSpeechLibrary(SherpaLibraryDir(), error), kLibraryLoaded) << error;
    EXPECT_TRUE(IsSpeechLibraryLoaded());
    EXPECT_EQ(SpeechLibraryVersion(), "1.13.8");
    EXPECT_EQ(GetModuleHandleW(kLibraryDll), LibraryFunctions().module);
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"Parlix: Loaded " + Utf8(libraryPath) +
                                       ", version 1.13.8\n"});

    // Loaded already: no check is repeated, not even for a missing directory.
    const void* module = LibraryFunctions().module;
    EXPECT_EQ(LoadSpeechLibrary(L"Z:\\no\\such\\directory", error), kLibraryLoaded);
    EXPECT_EQ(LibraryFunctions().module, module);
    EXPECT_EQ(log.lines().size(), 1u);

    UnloadSpeechLibrary();
    EXPECT_EQ(log.lines().size(), 1u);
  }
  EXPECT_FALSE(LibraryExceptionSeen());
  EXPECT_TRUE(NothingLoaded());
  UnloadSpeechLibrary();  // nothing loaded: does nothing
  EXPECT_TRUE(NothingLoaded());
}

}  // namespace
