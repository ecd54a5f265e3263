/*
 * Creates a speech library engine from a voice's files and turns text into 16-bit PCM. LoadModel
 * drops the old engine, checks and converts the paths, fills the library's record and creates the
 * new engine through GuardedLibraryCall. GenerateSpeech needs an engine loaded that way and makes
 * its own guarded call, during which GenerationProgressCallback may pass sentences to a sink. The
 * two share a GenerationProgress, whose count of samples handed over tells GenerateSpeech which
 * part of the result is left to return. Engines and audio belong to the library and go back
 * through its own destroy functions.
 */
#include "speech/SpeechEngine.h"

#include "speech/check/ModelCheck.h"
#include "speech/SherpaOnnxRecords.h"
#include "util/Log.h"
#include "util/PathUtil.h"
#include "util/text/TextUtil.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>

namespace parlix {

namespace {

constexpr float kNoiseScale = 0.667f;
constexpr float kNoiseScaleW = 0.8f;
constexpr float kLengthScale = 1.0f;
constexpr float kSilenceScale = 0.2f;
// One sentence per batch lets the progress callback receive the speech sentence by sentence, which
// the handover to the sink builds on.
constexpr int32_t kMaxNumSentences = 1;
constexpr char kProvider[] = "cpu";
constexpr size_t kSpeakerErrorBytes = 96;

constexpr char kLibraryNotLoaded[] = "sherpa-onnx library not loaded";
constexpr char kUnsupportedType[] = "unsupported model type: ";
constexpr char kNotFound[] = " not found: ";
constexpr char kNotConfigured[] = " not configured";
constexpr char kOutsideCodePage[] =
    ": path contains characters not supported by sherpa-onnx (outside system code page): ";
constexpr char kLoadFailed[] = "failed to load model ";
constexpr char kCreateFailed[] = "failed to create TTS from model ";
constexpr char kCreateFailedHint[] = " (wrong model type or files?)";
constexpr char kNoEngine[] = "TTS engine not created";
constexpr char kSpeakerOutOfRange[] = "speaker ID %d out of range (model has %d speaker(s))";
constexpr char kGenerationFailed[] = "speech generation failed";
constexpr char kNoAudio[] = "no audio generated (text without speakable characters?)";
constexpr char kSentenceLost[] = "speech generation failed: a sentence could not be handed over";

constexpr char kModelLabel[] = "model";
constexpr char kTokensLabel[] = "tokens";
constexpr char kDataDirLabel[] = "espeak-ng data directory";
constexpr char kLexiconLabel[] = "lexicon";
constexpr char kVoicesLabel[] = "voices file";

enum class ModelFamily { kVits, kKokoro, kKitten };

// An empty type means VITS. On an unknown type the family is left as it was.
bool FamilyOfType(const std::string& modelType, ModelFamily& family) {
  if (modelType == "kokoro") {
    family = ModelFamily::kKokoro;
  } else if (modelType == "kitten") {
    family = ModelFamily::kKitten;
  } else if (modelType == "vits" || modelType.empty()) {
    family = ModelFamily::kVits;
  } else {
    return false;
  }
  return true;
}

// The model's paths in the ANSI code page; they live until creation returned.
struct LibraryPaths {
  std::string model;
  std::string tokens;
  std::string dataDir;
  std::string lexicon;
  std::string voicesFile;
};

bool CheckModelFiles(const EngineConfig& config, ModelFamily family, std::string& error) {
  if (!CheckModelPath(config.model, kModelLabel, true, error)) return false;
  if (!CheckModelPath(config.tokens, kTokensLabel, true, error)) return false;
  // The data is a directory, so it cannot go through CheckModelPath, which looks for a file. An
  // empty entry is accepted here.
  if (!config.dataDir.empty() && !DirectoryExists(config.dataDir)) {
    error = kDataDirLabel + std::string(kNotFound) + WideToUtf8(config.dataDir);
    return false;
  }
  // Optional means that the lexicon may be left empty; a path that is given but does not exist is
  // still an error.
  if (!CheckModelPath(config.lexicon, kLexiconLabel, false, error)) return false;
  const bool voicesRequired = family != ModelFamily::kVits;
  return CheckModelPath(config.voicesFile, kVoicesLabel, voicesRequired, error);
}

// Stops at the first path that cannot be converted, so the error names that one and the later
// entries of paths stay unfilled.
bool ConvertModelPaths(const EngineConfig& config, LibraryPaths& paths, std::string& error) {
  return ToLibraryPath(config.model, kModelLabel, paths.model, error) &&
         ToLibraryPath(config.tokens, kTokensLabel, paths.tokens, error) &&
         ToLibraryPath(config.dataDir, kDataDirLabel, paths.dataDir, error) &&
         ToLibraryPath(config.lexicon, kLexiconLabel, paths.lexicon, error) &&
         ToLibraryPath(config.voicesFile, kVoicesLabel, paths.voicesFile, error);
}

// Only the family's own section is filled; a voices file given for a VITS
// voice has been checked but is not passed.
void FillFamilySection(SherpaOnnxOfflineTtsModelConfig& model, ModelFamily family,
                       const LibraryPaths& paths, const std::string& lang) {
  // The section stores bare pointers into paths and lang. Both must outlive the library's use of
  // the record and must not be changed meanwhile, or the pointers dangle.
  switch (family) {
    case ModelFamily::kVits:
      model.vits.model = paths.model.c_str();
      model.vits.lexicon = paths.lexicon.c_str();
      model.vits.tokens = paths.tokens.c_str();
      model.vits.data_dir = paths.dataDir.c_str();
      model.vits.noise_scale = kNoiseScale;
      model.vits.noise_scale_w = kNoiseScaleW;
      model.vits.length_scale = kLengthScale;
      break;
    case ModelFamily::kKokoro:
      model.kokoro.model = paths.model.c_str();
      model.kokoro.voices = paths.voicesFile.c_str();
      model.kokoro.tokens = paths.tokens.c_str();
      model.kokoro.data_dir = paths.dataDir.c_str();
      model.kokoro.length_scale = kLengthScale;
      model.kokoro.lexicon = paths.lexicon.c_str();
      model.kokoro.lang = lang.c_str();
      break;
    // This section takes no lexicon: one configured for a Kitten voice is checked and converted
    // but not passed on.
    case ModelFamily::kKitten:
      model.kitten.model = paths.model.c_str();
      model.kitten.voices = paths.voicesFile.c_str();
      model.kitten.tokens = paths.tokens.c_str();
      model.kitten.data_dir = paths.dataDir.c_str();
      model.kitten.length_scale = kLengthScale;
      break;
  }
}

void FillTtsConfig(SherpaOnnxOfflineTtsConfig& record, ModelFamily family,
                   const LibraryPaths& paths, const EngineConfig& config) {
  // The caller's record arrives uninitialised. Resetting it first keeps indeterminate pointers out
  // of the sections of the families that are not filled.
  record = SherpaOnnxOfflineTtsConfig();
  FillFamilySection(record.model, family, paths, config.lang);
  // Zero or a negative thread count becomes one thread.
  record.model.num_threads = config.numThreads > 0 ? config.numThreads : 1;
  record.model.provider = kProvider;
  record.max_num_sentences = kMaxNumSentences;
  record.silence_scale = kSilenceScale;
}

// Argument records of the two guarded calls. The trampolines hold no objects
// with destructors: the guard may leave them by unwinding.
struct CreateCall {
  const SherpaOnnxOfflineTtsConfig* config;
  const SherpaOnnxOfflineTts* result;
};

// The guard accepts only a function returning void with one pointer, so the result travels back in
// the record. If the library throws, the assignment does not happen and result keeps the null set
// by the caller.
void RunCreate(void* argument) {
  CreateCall* call = static_cast<CreateCall*>(argument);
  call->result = LibraryFunctions().SherpaOnnxCreateOfflineTts(call->config);
}

struct GenerateCall {
  const SherpaOnnxOfflineTts* tts;
  const char* text;
  const SherpaOnnxGenerationConfig* config;
  SherpaOnnxGeneratedAudioProgressCallbackWithArg callback;
  void* callbackArgument;
  const SherpaOnnxGeneratedAudio* result;
};

void RunGenerate(void* argument) {
  GenerateCall* call = static_cast<GenerateCall*>(argument);
  call->result = LibraryFunctions().SherpaOnnxOfflineTtsGenerateWithConfig(
      call->tts, call->text, call->config, call->callback, call->callbackArgument);
}

// Creates the TTS object; kModelLoaded with the object, or the code and error.
LoadModelCode CreateTts(const SherpaOnnxOfflineTtsConfig& record, const std::wstring& model,
                  const SherpaOnnxOfflineTts*& tts, std::string& error) {
  CreateCall call = {&record, nullptr};
  uint32_t code = 0;
  if (!GuardedLibraryCall(&RunCreate, &call, &code)) {
    error = kLoadFailed + WideToUtf8(model) + ": " + LibraryExceptionText(code);
    return kModelException;
  }
  // A null result without an exception is a refusal by the library and gets its own code, apart
  // from kModelException. In both cases tts is left unchanged.
  if (call.result == nullptr) {
    error = kCreateFailed + WideToUtf8(model) + kCreateFailedHint;
    return kModelRefused;
  }
  tts = call.result;
  return kModelLoaded;
}

// Accepts null, so the cancelled and failed paths of GenerateSpeech can call it without knowing
// whether the library returned any audio.
void ReleaseAudio(const SherpaOnnxGeneratedAudio* audio) {
  const SpeechLibraryTable& library = LibraryFunctions();
  if (audio != nullptr && library.SherpaOnnxDestroyOfflineTtsGeneratedAudio != nullptr) {
    library.SherpaOnnxDestroyOfflineTtsGeneratedAudio(audio);
  }
}

bool SpeakerInRange(const SpeechEngine& engine, int32_t speaker, std::string& error) {
  // A count of 0 or less gives no upper limit, so any speaker from 0 up is accepted. With 2
  // speakers, 0 and 1 pass and 2 is refused.
  if (speaker >= 0 && (engine.numSpeakers <= 0 || speaker < engine.numSpeakers)) return true;
  char buffer[kSpeakerErrorBytes];
  FormatText(buffer, sizeof(buffer), kSpeakerOutOfRange, speaker, engine.numSpeakers);
  error = buffer;
  return false;
}

// A null flag means that the call cannot be cancelled.
bool Cancelled(const std::atomic<int32_t>* cancelFlag) {
  return cancelFlag != nullptr && cancelFlag->load() != 0;
}

void AppendPcm16(const float* samples, size_t count, std::vector<int16_t>& out) {
  out.reserve(out.size() + count);
  for (size_t i = 0; i < count; ++i) out.push_back(FloatToPcm16(samples[i]));
}

}  // namespace

// Clearing the pointer makes a repeated call harmless and lets GenerateSpeech recognise an engine
// that is not loaded.
void SpeechEngine::Destroy() {
  const SpeechLibraryTable& library = LibraryFunctions();
  if (tts != nullptr && library.SherpaOnnxDestroyOfflineTts != nullptr) {
    library.SherpaOnnxDestroyOfflineTts(tts);
  }
  tts = nullptr;
  sampleRate = 0;
  numSpeakers = 0;
}

// The required flag matters only for an empty path; a path that is given must lead to an existing
// file either way.
bool CheckModelPath(const std::wstring& path, const char* label, bool required,
                    std::string& error) {
  if (!path.empty()) {
    if (FileExists(path)) return true;
    error = label + std::string(kNotFound) + WideToUtf8(path);
    return false;
  }
  if (!required) return true;
  error = label + std::string(kNotConfigured);
  return false;
}

// The library checks its files as if paths were UTF-8, while espeak-ng opens
// them with narrow ANSI calls: a path with letters beyond ASCII reaches one of
// them garbled whichever form it takes. Its short (8.3) form is plain ASCII
// and serves both, so it is handed over wherever the volume provides one.
bool ToLibraryPath(const std::wstring& path, const char* label, std::string& out,
                   std::string& error) {
  if (!IsPlainAscii(path)) {
    const std::wstring shortPath = ShortPathName(path);
    if (!shortPath.empty() && IsPlainAscii(shortPath)) {
      out = WideToAnsi(shortPath);
      return true;
    }
  }
  // Reached by plain ASCII paths and by others that have no usable short form. The latter are
  // still passed in long form if the code page can represent them, and are refused otherwise,
  // since the conversion would lose letters.
  if (!FitsAnsiCodePage(path)) {
    error = label + std::string(kOutsideCodePage) + WideToUtf8(path);
    return false;
  }
  out = WideToAnsi(path);
  return true;
}

LoadModelCode LoadModel(SpeechEngine& engine, const EngineConfig& config, std::string& error) {
  // Happens before any check, so a failed load leaves the engine empty instead of keeping the
  // previous voice. It also means that the old and the new model are not held at the same time.
  engine.Destroy();
  if (!IsSpeechLibraryLoaded()) {
    error = kLibraryNotLoaded;
    return kModelBadConfig;
  }
  ModelFamily family = ModelFamily::kVits;
  if (!FamilyOfType(config.modelType, family)) {
    error = kUnsupportedType + config.modelType;
    return kModelBadConfig;
  }
  // Existence is tested before conversion and before the deeper model check, so a wrong path is
  // reported as not found and not as a later fault.
  if (!CheckModelFiles(config, family, error)) return kModelBadConfig;
  // Declared at this level because the record filled below points into these strings until
  // CreateTts has returned.
  LibraryPaths paths;
  if (!ConvertModelPaths(config, paths, error)) return kModelBadConfig;
  // The library would exit the process, host and all, on these faults.
  if (!CheckModelForLibrary(config, error)) return kModelBadConfig;

  SherpaOnnxOfflineTtsConfig record;
  FillTtsConfig(record, family, paths, config);
  // The later subtraction is unsigned, so the elapsed time stays right even if the tick counter
  // wraps to 0 during loading.
  const DWORD startMs = GetTickCount();
  const SherpaOnnxOfflineTts* tts = nullptr;
  const LoadModelCode code = CreateTts(record, config.model, tts, error);
  if (code != kModelLoaded) return code;

  const SpeechLibraryTable& library = LibraryFunctions();
  // From here the engine owns the object, and Destroy gives it back. Until creation has succeeded
  // the engine keeps its emptied state.
  engine.tts = tts;
  engine.sampleRate = library.SherpaOnnxOfflineTtsSampleRate(tts);
  engine.numSpeakers = library.SherpaOnnxOfflineTtsNumSpeakers(tts);
  LogMessage("Model %s loaded in %lu ms, sample rate %d Hz, %d speaker(s)\n",
             WideToUtf8(config.model).c_str(), static_cast<unsigned long>(GetTickCount() - startMs),
             static_cast<int>(engine.sampleRate), static_cast<int>(engine.numSpeakers));
  return kModelLoaded;
}

GenerateCode GenerateSpeech(SpeechEngine& engine, const std::string& text, int32_t speaker,
                            float speed, const std::atomic<int32_t>* cancelFlag,
                            std::vector<int16_t>& samples, std::string& error,
                            const SentenceSink* sentences) {
  samples.clear();
  if (engine.tts == nullptr) {
    error = kNoEngine;
    return kGenerateFailed;
  }
  if (!SpeakerInRange(engine, speaker, error)) return kGenerateFailed;

  SherpaOnnxGenerationConfig record = SherpaOnnxGenerationConfig();
  record.silence_scale = kSilenceScale;
  // Zero, negative and NaN speeds fail the comparison and become normal speed.
  record.speed = speed > 0.0f ? speed : 1.0f;
  record.sid = speaker;
  GenerationProgress progress;
  progress.cancelFlag = cancelFlag;
  progress.sentences = sentences;
  // The sink is told the engine's rate as known before this call; a different rate in the finished
  // result is adopted only afterwards.
  progress.sampleRate = engine.sampleRate;
  GenerateCall call = {engine.tts, text.c_str(), &record, &GenerationProgressCallback, &progress,
                       nullptr};
  uint32_t code = 0;
  // An exception is reported as a failure even if the call was also cancelled. The result is still
  // null then, so there is no audio to release.
  if (!GuardedLibraryCall(&RunGenerate, &call, &code)) {
    error = kGenerationFailed + std::string(": ") + LibraryExceptionText(code);
    return kGenerateFailed;
  }
  const SherpaOnnxGeneratedAudio* audio = call.result;
  // Tested before the result is judged, because the callback stops the library on cancellation and
  // the audio may then be partial or null. This order reports a cancellation instead of a failed
  // generation.
  if (Cancelled(cancelFlag)) {
    ReleaseAudio(audio);
    return kGenerateCancelled;
  }
  // Must precede the checks of the audio: after a sink failure the result may look usable although
  // a sentence was lost on the way.
  if (progress.sinkFailed) {
    ReleaseAudio(audio);
    error = kSentenceLost;
    return kGenerateFailed;
  }
  if (audio == nullptr) {
    error = kGenerationFailed;
    return kGenerateFailed;
  }
  if (audio->n <= 0 || audio->samples == nullptr) {
    ReleaseAudio(audio);
    error = kNoAudio;
    return kGenerateFailed;
  }
  // The result is every sentence one after another: what the sink has had
  // is its beginning.
  const size_t total = static_cast<size_t>(audio->n);
  // If sentences of 1000 and 2000 samples were handed over and the result has 3500, from is 3000
  // and the last 500 are returned. The minimum keeps total - from from wrapping to a huge count
  // should the result be shorter than what the sink received.
  const size_t from = std::min(progress.handedOver, total);
  AppendPcm16(audio->samples + from, total - from, samples);
  if (audio->sample_rate > 0) engine.sampleRate = audio->sample_rate;
  // Only after the samples and the rate have been copied, since both are read from the library's
  // memory.
  ReleaseAudio(audio);
  return kGenerateDone;
}

// Runs inside the library's generation: nothing may be thrown from here into
// the library's frames.
int32_t __cdecl GenerationProgressCallback(const float* samples, int32_t n, float progress,
                                           void* argument) {
  GenerationProgress* state = static_cast<GenerationProgress*>(argument);
  if (state == nullptr) return 1;
  // Returning 0 asks the library to stop, 1 to go on. The test is repeated on each call, so a stop
  // request holds if the library calls again.
  if (state->sinkFailed || Cancelled(state->cancelFlag)) return 0;
  // Without a sink nothing is counted as handed over, and GenerateSpeech returns the whole result.
  if (state->sentences == nullptr || samples == nullptr || n <= 0) return 1;
  // The last sentence (progress 1) stays in the result, which the caller
  // returns with the final status. Once one stays, all later ones stay too,
  // so that the sink's share remains the result's beginning.
  if (state->holding || progress >= 1.0f) {
    state->holding = true;
    return 1;
  }
  try {
    std::vector<int16_t> pcm;
    AppendPcm16(samples, static_cast<size_t>(n), pcm);
    (*state->sentences)(pcm, state->sampleRate);
    // Counted only after the sink has returned. If the sink throws, these samples are not counted
    // and sinkFailed makes GenerateSpeech report the loss.
    state->handedOver += static_cast<size_t>(n);
  } catch (...) {
    // An exception from the sink or from the conversion is reduced to this flag, which
    // GenerateSpeech turns into an error once the library has returned.
    state->sinkFailed = true;
    return 0;
  }
  return 1;
}

// Scaling by 32767 maps 1.0 to 32767 and -1.0 to -32767, while 0.5 gives 16383.5 and is cut to
// 16383. Louder input is clipped: 1.5 gives 32767 and -1.5 gives -32768. The limits are tested
// before the cast because converting a float outside the range of int16_t is undefined.
int16_t FloatToPcm16(float x) {
  const float v = x * 32767.0f;  // rounded to single precision on assignment
  if (v != v) return 0;          // NaN: silence rather than an undefined conversion
  if (v >= 32767.0f) return 32767;
  if (v <= -32768.0f) return -32768;
  return static_cast<int16_t>(v);  // truncates toward zero
}

}  // namespace parlix
