#include "BareSynthesis.h"

#include "BenchTiming.h"

#include "speech/SpeechLibrary.h"
#include "speech/worker/SpeechWorker.h"
#include "voices/InstalledVoices.h"

#include <utility>

namespace bench {

bool BareSynthesis::Load(const std::wstring& dataDir, int threads) {
  const std::vector<parlix::VoiceConfig> voices = parlix::ScanInstalledVoices(dataDir);
  if (voices.empty()) {
    error_ = "no voice in the data directory";
    return false;
  }
  voice_ = voices.front();
  parlix::Settings settings;  // what the plug-in uses without a settings file
  if (threads > 0) settings.NumThreads = threads;
  const parlix::EngineConfig config = parlix::BuildEngineConfig(voice_, settings, dataDir);
  threads_ = config.numThreads;
  if (parlix::LoadSpeechLibrary(config.libraryDir, error_) != parlix::kLibraryLoaded) {
    return false;
  }
  return parlix::LoadModel(engine_, config, error_) == parlix::kModelLoaded;
}

// The sentences come through the engine's sink, as in the plug-in; handing
// them over costs a conversion to 16 bits, which the plug-in pays as well.
BareRun BareSynthesis::Run(const std::string& text) {
  BareRun run;
  double start = 0;
  const parlix::SentenceSink sink = [&](std::vector<int16_t>& samples, int32_t) {
    if (run.sentences.empty()) run.firstSentenceMs = NowMs() - start;
    run.sentences.push_back(std::move(samples));
  };
  std::vector<int16_t> rest;
  start = NowMs();
  const int32_t code = parlix::GenerateSpeech(engine_, text, voice_.SpeakerId,
                                              static_cast<float>(voice_.Speed), nullptr, rest,
                                              error_, &sink);
  const double total = NowMs() - start;
  if (code != parlix::kGenerateDone) return run;
  if (run.sentences.empty()) run.firstSentenceMs = total;  // one sentence: all at once
  if (!rest.empty()) run.sentences.push_back(std::move(rest));
  run.totalMs = total;
  return run;
}

size_t TotalSamples(const BareRun& run) {
  size_t total = 0;
  for (const std::vector<int16_t>& sentence : run.sentences) total += sentence.size();
  return total;
}

}  // namespace bench
