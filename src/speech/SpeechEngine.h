// One loaded voice model and synthesis of one text into 16-bit samples.
// Speech worker thread only (the cancel flag is written by the UI thread).
#pragma once

#include "speech/SpeechLibrary.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace parlix {

// What a speech request carries to describe a model; paths already resolved.
struct EngineConfig {
  std::wstring libraryDir;
  int32_t numThreads = 2;
  std::string modelType;
  std::wstring model;
  std::wstring tokens;
  std::wstring dataDir;
  std::wstring lexicon;
  std::wstring voicesFile;
  std::string lang;
};

// One model loaded into the library. Owns its TTS object; move-only.
struct SpeechEngine {
  const SherpaOnnxOfflineTts* tts = nullptr;
  int32_t sampleRate = 0;
  int32_t numSpeakers = 0;

  SpeechEngine() = default;
  SpeechEngine(const SpeechEngine&) = delete;
  SpeechEngine& operator=(const SpeechEngine&) = delete;
  ~SpeechEngine() { Destroy(); }
  // Destroys the TTS object (when the library offers the function).
  void Destroy();
};

enum LoadModelCode : int32_t {
  kModelLoaded = 0,
  kModelBadConfig = 1,  // no library, unknown type, missing file, path not in the ANSI code page
  kModelRefused = 2,    // the library returned no TTS object
  kModelException = 3,  // an exception was caught inside the library
};

enum GenerateCode : int32_t { kGenerateDone = 0, kGenerateCancelled = 1, kGenerateFailed = 2 };

// A configured file must exist; an empty path passes unless required.
bool CheckModelPath(const std::wstring& path, const char* label, bool required,
                    std::string& error);
// The narrow form of a path for the library: unchanged for plain ASCII; the
// short (8.3) form for other existing paths where the volume has one;
// otherwise the ANSI code page form, refused when characters would be lost.
bool ToLibraryPath(const std::wstring& path, const char* label, std::string& out,
                   std::string& error);

LoadModelCode LoadModel(SpeechEngine& engine, const EngineConfig& config, std::string& error);

// Takes the sentences of a text while the library goes on with the rest:
// every finished sentence but the last, in order, as 16-bit samples at the
// given rate (it may move them away). Called on the worker thread from inside
// the library; whatever it throws is caught there and fails the text.
using SentenceSink = std::function<void(std::vector<int16_t>& samples, int32_t sampleRate)>;

// `cancelFlag` (may be null): non-zero stops synthesis; raised by another
// thread. `sentences` (may be null) takes the sentences that are done while
// the rest are still being made; `samples` then holds the speech it did not
// take (the last sentence), everything when there is no sink or only one
// sentence.
GenerateCode GenerateSpeech(SpeechEngine& engine, const std::string& text, int32_t speaker,
                            float speed, const std::atomic<int32_t>* cancelFlag,
                            std::vector<int16_t>& samples, std::string& error,
                            const SentenceSink* sentences = nullptr);

// What the progress callback answers from and where it hands sentences.
struct GenerationProgress {
  const std::atomic<int32_t>* cancelFlag = nullptr;  // may be null
  const SentenceSink* sentences = nullptr;           // may be null
  int32_t sampleRate = 0;                            // of the engine
  // Samples handed to the sink so far: always the first ones of the result.
  size_t handedOver = 0;
  // A sentence stayed in the result; the ones after it must stay too.
  bool holding = false;
  bool sinkFailed = false;  // the sink threw: generation stops
};

// Progress callback handed to the library during generation (called on the
// worker thread): 1 to go on, 0 to stop. `argument` is a GenerationProgress
// or null. The library calls it once per sentence with that sentence's
// samples; `progress` reaches 1 with the last sentence only.
int32_t __cdecl GenerationProgressCallback(const float* samples, int32_t n, float progress,
                                           void* argument);

// Float sample (-1..1, clipped beyond) to 16-bit PCM as the engine stores it.
int16_t FloatToPcm16(float x);

}  // namespace parlix
