// The library's synthesis without the plug-in around it, for the benchmarks
// that compare the plug-in's path with it: the voice the plug-in found in its
// data directory, loaded by this program's own copy of the engine code with
// the settings the plug-in uses, synthesised on the calling thread.
#pragma once

#include "settings/Settings.h"
#include "speech/SpeechEngine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// One synthesis, in milliseconds from its start; negative on failure.
struct BareRun {
  double firstSentenceMs = -1;  // the library handed over the first sentence
  double totalMs = -1;          // the whole text
  // The text's sentences as the library made them, one after another.
  std::vector<std::vector<int16_t>> sentences;
};

class BareSynthesis {
 public:
  // `threads` 0: the plug-in's default.
  bool Load(const std::wstring& dataDir, int threads);
  BareRun Run(const std::string& text);

  const std::string& Error() const { return error_; }
  int Threads() const { return threads_; }
  int SampleRate() const { return engine_.sampleRate; }

 private:
  parlix::VoiceConfig voice_;
  parlix::SpeechEngine engine_;
  std::string error_;
  int threads_ = 0;
};

// Samples of all sentences together.
size_t TotalSamples(const BareRun& run);

}  // namespace bench
