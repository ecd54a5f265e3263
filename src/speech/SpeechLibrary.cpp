#include "speech/SpeechLibrary.h"

#include "util/Log.h"
#include "util/Owners.h"
#include "util/PathUtil.h"
#include "util/text/TextUtil.h"

#include <windows.h>

namespace parlix {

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

// The loaded DLL's functions; the table holds the DLL from a successful load
// to the unload. Deliberately not a static owner: a library still loaded at
// process exit stays mapped rather than being freed from the plug-in's own
// detach, under the loader lock. Worker thread only (tests swap entries while
// no worker runs).
SpeechLibraryTable g_table;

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
std::string ResolveFunctions(HMODULE module, SpeechLibraryTable& t) {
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

std::string VersionOf(const SpeechLibraryTable& table) {
  if (table.SherpaOnnxGetVersionStr == nullptr) return std::string();
  const char* version = table.SherpaOnnxGetVersionStr();
  return version != nullptr ? std::string(version) : std::string();
}

}  // namespace

LoadLibraryCode LoadSpeechLibrary(const std::wstring& directory, std::string& error) {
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
  LibraryPtr module(LoadLibraryExW(dllPath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  if (!module) {
    char systemError[kSystemErrorBytes];
    FormatText(systemError, sizeof(systemError), " (error %lu)",
               static_cast<unsigned long>(GetLastError()));
    error = kLoadFailed + WideToUtf8(dllPath) + systemError + kLoadFailedHint;
    return kLibrarySystemError;
  }

  // A refused module is freed by its owner on the way out.
  SpeechLibraryTable table;
  table.module = module.get();
  const std::string missing = ResolveFunctions(module.get(), table);
  if (!missing.empty()) {
    error = kMissingFunctions + std::string(RequiredLibraryVersion) + kMissingFunctionsTail +
            missing;
    return kLibraryFunctionsMissing;
  }

  // Records change between versions (2.x crashes on a 1.13.8 record), so
  // nothing is created before the version is known to be the exact one.
  const std::string version = VersionOf(table);
  if (version != RequiredLibraryVersion) {
    error = kVersionNotSupported + version + kVersionRequired + RequiredLibraryVersion +
            kVersionRequiredTail;
    return kLibraryWrongVersion;
  }

  g_table = table;
  module.release();  // the table owns it now
  LogMessage("Loaded %s, version %s\n", WideToUtf8(dllPath).c_str(), version.c_str());
  return kLibraryLoaded;
}

void UnloadSpeechLibrary() {
  if (!IsSpeechLibraryLoaded()) return;
  LibraryPtr module(static_cast<HMODULE>(g_table.module));
  g_table = SpeechLibraryTable();
  if (LibraryExceptionSeen()) {
    LogMessage("sherpa-onnx library is not unloaded (exception occurred in it)\n");
    // Kept mapped: unwinding out of the library may have left its runtime in
    // a state that its detach code does not expect.
    module.release();
  }
}

bool IsSpeechLibraryLoaded() { return g_table.module != nullptr; }

std::string SpeechLibraryVersion() { return VersionOf(g_table); }

const SpeechLibraryTable& LibraryFunctions() { return g_table; }

template <typename Function>
Function ReplaceLibraryFunction(Function SpeechLibraryTable::*entry, Function replacement) {
  const Function old = g_table.*entry;
  g_table.*entry = replacement;
  return old;
}

// One instance per signature of the table.
template GetVersionStrFn ReplaceLibraryFunction(GetVersionStrFn SpeechLibraryTable::*,
                                                GetVersionStrFn);
template CreateOfflineTtsFn ReplaceLibraryFunction(CreateOfflineTtsFn SpeechLibraryTable::*,
                                                   CreateOfflineTtsFn);
template DestroyOfflineTtsFn ReplaceLibraryFunction(DestroyOfflineTtsFn SpeechLibraryTable::*,
                                                    DestroyOfflineTtsFn);
template OfflineTtsNumberFn ReplaceLibraryFunction(OfflineTtsNumberFn SpeechLibraryTable::*,
                                                   OfflineTtsNumberFn);
template GenerateWithConfigFn ReplaceLibraryFunction(GenerateWithConfigFn SpeechLibraryTable::*,
                                                     GenerateWithConfigFn);
template DestroyGeneratedAudioFn ReplaceLibraryFunction(
    DestroyGeneratedAudioFn SpeechLibraryTable::*, DestroyGeneratedAudioFn);

}  // namespace parlix
