#include "speech/SpeechLibrary.h"

#include "util/Log.h"
#include "util/PathUtil.h"
#include "util/TextUtil.h"

#include <windows.h>

namespace parlix {

SpeechLibraryTable SpeechLibrary;
const char* const RequiredLibraryVersion = "1.13.8";

namespace {

constexpr wchar_t kLibraryFileName[] = L"sherpa-onnx-c-api.dll";
constexpr wchar_t kRuntimeFileName[] = L"onnxruntime.dll";
constexpr DWORD kModulePathChars = 520;
constexpr size_t kSystemErrorBytes = 64;

constexpr char kLibraryNotFound[] = "sherpa-onnx library not found: ";
constexpr char kRuntimeNotFound[] = "onnxruntime.dll not found: ";
constexpr char kOtherRuntimeLoaded[] = "other onnxruntime.dll is already loaded by the process (";
constexpr char kOtherRuntimeIncompatible[] = ") - incompatible with sherpa-onnx ";
constexpr char kLoadFailed[] = "failed to load ";
constexpr char kLoadFailedHint[] =
    " - onnxruntime.dll should be in the same directory, 32-bit DLLs are required";
constexpr char kMissingFunctions[] = "sherpa-onnx library: missing functions (version ";
constexpr char kMissingFunctionsTail[] = " with TTS support is required): ";
constexpr char kVersionNotSupported[] = "sherpa-onnx library version ";
constexpr char kVersionRequired[] = " is not supported, version ";
constexpr char kVersionRequiredTail[] = " is required";

HMODULE LoadedModule() { return static_cast<HMODULE>(SpeechLibrary.module); }

// True when an onnxruntime.dll other than ortPath is already in the process
// (the library would silently bind to that one); names it in loadedPath.
bool OtherRuntimeLoaded(const std::wstring& ortPath, std::wstring& loadedPath) {
  HMODULE loaded = GetModuleHandleW(kRuntimeFileName);
  if (loaded == nullptr) return false;
  wchar_t loadedName[kModulePathChars] = {};
  wchar_t wantedName[kModulePathChars] = {};
  GetModuleFileNameW(loaded, loadedName, kModulePathChars - 1);
  GetFullPathNameW(ortPath.c_str(), kModulePathChars - 1, wantedName, nullptr);
  loadedPath = loadedName;
  return lstrcmpiW(loadedName, wantedName) != 0;
}

template <typename Function>
void ResolveFunction(HMODULE module, const char* name, Function& slot, std::string& missing) {
  slot = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  if (slot != nullptr) return;
  if (!missing.empty()) missing += ", ";
  missing += name;
}

// Fills the table from the module; returns the names not found, ", "-separated.
std::string ResolveFunctions(HMODULE module) {
  SpeechLibraryTable& t = SpeechLibrary;
  std::string missing;
  ResolveFunction(module, "SherpaOnnxGetVersionStr", t.SherpaOnnxGetVersionStr, missing);
  ResolveFunction(module, "SherpaOnnxCreateOfflineTts", t.SherpaOnnxCreateOfflineTts, missing);
  ResolveFunction(module, "SherpaOnnxDestroyOfflineTts", t.SherpaOnnxDestroyOfflineTts, missing);
  ResolveFunction(module, "SherpaOnnxOfflineTtsSampleRate", t.SherpaOnnxOfflineTtsSampleRate,
                  missing);
  ResolveFunction(module, "SherpaOnnxOfflineTtsNumSpeakers", t.SherpaOnnxOfflineTtsNumSpeakers,
                  missing);
  ResolveFunction(module, "SherpaOnnxOfflineTtsGenerateWithConfig",
                  t.SherpaOnnxOfflineTtsGenerateWithConfig, missing);
  ResolveFunction(module, "SherpaOnnxDestroyOfflineTtsGeneratedAudio",
                  t.SherpaOnnxDestroyOfflineTtsGeneratedAudio, missing);
  return missing;
}

// Releases a module this load refused and clears the table.
void RefuseModule(HMODULE module) {
  FreeLibrary(module);
  SpeechLibrary = SpeechLibraryTable();
}

}  // namespace

int32_t LoadSpeechLibrary(const std::wstring& directory, std::string& error) {
  if (IsSpeechLibraryLoaded()) return kLibraryLoaded;

  const std::wstring dllPath = ResolvePath(directory, kLibraryFileName);
  if (!FileExists(dllPath)) {
    error = kLibraryNotFound + WideToUtf8(dllPath);
    return kLibraryFileMissing;
  }
  const std::wstring ortPath = ResolvePath(directory, kRuntimeFileName);
  if (!FileExists(ortPath)) {
    error = kRuntimeNotFound + WideToUtf8(ortPath);
    return kLibraryFileMissing;
  }
  std::wstring loadedRuntime;
  if (OtherRuntimeLoaded(ortPath, loadedRuntime)) {
    error = kOtherRuntimeLoaded + WideToUtf8(loadedRuntime) + kOtherRuntimeIncompatible +
            RequiredLibraryVersion;
    return kLibraryFileMissing;
  }

  // The altered search path makes the DLL's own dependencies, onnxruntime.dll
  // first of all, come from its own directory.
  HMODULE module = LoadLibraryExW(dllPath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    char systemError[kSystemErrorBytes];
    FormatText(systemError, sizeof(systemError), " (error %lu)",
               static_cast<unsigned long>(GetLastError()));
    error = kLoadFailed + WideToUtf8(dllPath) + systemError + kLoadFailedHint;
    return kLibrarySystemError;
  }

  SpeechLibrary = SpeechLibraryTable();
  SpeechLibrary.module = module;
  const std::string missing = ResolveFunctions(module);
  if (!missing.empty()) {
    error = kMissingFunctions + std::string(RequiredLibraryVersion) + kMissingFunctionsTail +
            missing;
    RefuseModule(module);
    return kLibraryFunctionsMissing;
  }

  // Records change between versions (2.x crashes on a 1.13.8 record), so
  // nothing is created before the version is known to be the exact one.
  const std::string version = SpeechLibraryVersion();
  if (version != RequiredLibraryVersion) {
    error = kVersionNotSupported + version + kVersionRequired + RequiredLibraryVersion +
            kVersionRequiredTail;
    RefuseModule(module);
    return kLibraryWrongVersion;
  }

  LogMessage("Loaded %s, version %s\n", WideToUtf8(dllPath).c_str(), version.c_str());
  return kLibraryLoaded;
}

void UnloadSpeechLibrary() {
  if (!IsSpeechLibraryLoaded()) return;
  if (LibraryExceptionSeen()) {
    // Unwinding out of the library may have left its runtime in a state that
    // its detach code does not expect; keeping it mapped is the safe side.
    LogMessage("sherpa-onnx library is not unloaded (exception occurred in it)\n");
  } else {
    FreeLibrary(LoadedModule());
  }
  SpeechLibrary = SpeechLibraryTable();
}

bool IsSpeechLibraryLoaded() { return SpeechLibrary.module != nullptr; }

std::string SpeechLibraryVersion() {
  if (SpeechLibrary.SherpaOnnxGetVersionStr == nullptr) return std::string();
  const char* version = SpeechLibrary.SherpaOnnxGetVersionStr();
  return version != nullptr ? std::string(version) : std::string();
}

}  // namespace parlix
