// Binding to the sherpa-onnx C API DLL, loaded at run time with its
// onnxruntime.dll, and the guard that keeps the library's C++ exceptions from
// tearing down the host. Speech worker thread only.
#pragma once

#include <cstdint>
#include <string>

namespace parlix {

// Opaque library objects and the records exchanged with the 1.13.8 C API.
struct SherpaOnnxOfflineTts;
struct SherpaOnnxOfflineTtsConfig;
struct SherpaOnnxGenerationConfig;
struct SherpaOnnxGeneratedAudio;

typedef int32_t(__cdecl* SherpaOnnxGeneratedAudioProgressCallbackWithArg)(const float* samples,
                                                                          int32_t n,
                                                                          float progress,
                                                                          void* arg);

// The signatures of the functions the plug-in takes from the DLL.
using GetVersionStrFn = const char*(__cdecl*)();
using CreateOfflineTtsFn =
    const SherpaOnnxOfflineTts*(__cdecl*)(const SherpaOnnxOfflineTtsConfig* config);
using DestroyOfflineTtsFn = void(__cdecl*)(const SherpaOnnxOfflineTts* tts);
using OfflineTtsNumberFn = int32_t(__cdecl*)(const SherpaOnnxOfflineTts* tts);
using GenerateWithConfigFn = const SherpaOnnxGeneratedAudio*(__cdecl*)(
    const SherpaOnnxOfflineTts* tts, const char* text, const SherpaOnnxGenerationConfig* config,
    SherpaOnnxGeneratedAudioProgressCallbackWithArg callback, void* arg);
using DestroyGeneratedAudioFn = void(__cdecl*)(const SherpaOnnxGeneratedAudio* audio);

// Function table of the loaded DLL; all entries null while none is loaded.
struct SpeechLibraryTable {
  void* module = nullptr;  // HMODULE of sherpa-onnx-c-api.dll
  GetVersionStrFn SherpaOnnxGetVersionStr = nullptr;
  CreateOfflineTtsFn SherpaOnnxCreateOfflineTts = nullptr;
  DestroyOfflineTtsFn SherpaOnnxDestroyOfflineTts = nullptr;
  OfflineTtsNumberFn SherpaOnnxOfflineTtsSampleRate = nullptr;
  OfflineTtsNumberFn SherpaOnnxOfflineTtsNumSpeakers = nullptr;
  GenerateWithConfigFn SherpaOnnxOfflineTtsGenerateWithConfig = nullptr;
  DestroyGeneratedAudioFn SherpaOnnxDestroyOfflineTtsGeneratedAudio = nullptr;
};

// The table of the library loaded now; filled and cleared only by loading
// and unloading.
const SpeechLibraryTable& LibraryFunctions();

// For tests only: puts `replacement` into one function entry of the table
// (a spy that sees what the engine hands to the library) and returns the
// entry it held, which the test puts back the same way. The plug-in itself
// never calls it.
template <typename Function>
Function ReplaceLibraryFunction(Function SpeechLibraryTable::*entry, Function replacement);

extern const char* const RequiredLibraryVersion;  // "1.13.8"

enum LoadLibraryCode : int32_t {
  kLibraryLoaded = 0,
  kLibraryFileMissing = 1,  // also: another onnxruntime.dll is in the process
  kLibrarySystemError = 2,
  kLibraryFunctionsMissing = 3,
  kLibraryWrongVersion = 4,
};

// Loads and checks the DLL pair from `directory`; kLibraryLoaded when loaded
// (or already loaded). On any other code `error` is set and nothing stays
// loaded by this call.
LoadLibraryCode LoadSpeechLibrary(const std::wstring& directory, std::string& error);

// Releases the library; callers destroy every TTS object first. After an
// exception inside the library the DLL stays mapped and only the table clears.
void UnloadSpeechLibrary();

bool IsSpeechLibraryLoaded();

// The library's version text, empty when unknown.
std::string SpeechLibraryVersion();

// Set the first time the guard catches an exception; never cleared.
bool LibraryExceptionSeen();

// Runs function(argument) inside a structured-exception frame that catches
// exactly code 0xE06D7363 (the library runtime's C++ exceptions), unwinds the
// library's frames and resumes here. False (with the code) when it caught one.
// One guarded call at a time per process.
bool GuardedLibraryCall(void (*function)(void* argument), void* argument,
                        uint32_t* exceptionCode);

// "exception 0x%08lX in sherpa-onnx%s" with the C++ exception suffix.
std::string LibraryExceptionText(uint32_t code);

}  // namespace parlix
