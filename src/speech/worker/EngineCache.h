// The worker's loaded library and its models: at most two, most recently
// used first, each with the pace its syntheses have shown. Before a third
// model loads only the most recently used one stays. Worker thread only, so
// that a worker abandoned at process exit never touches a half-unloaded
// library.
#pragma once

#include "speech/worker/PartPlan.h"
#include "speech/SpeechEngine.h"

#include <memory>
#include <string>
#include <vector>

namespace parlix {

struct CachedEngine {
  SpeechEngine* engine = nullptr;  // null: none
  SpeechPace* pace = nullptr;
};

class EngineCache {
 public:
  EngineCache() = default;
  EngineCache(const EngineCache&) = delete;
  EngineCache& operator=(const EngineCache&) = delete;
  ~EngineCache();

  // The model for `config`, loading it (and the library from its directory)
  // when needed; none with the error set.
  CachedEngine Acquire(const EngineConfig& config, std::string& error);
  // The model for `config` if it is loaded from the library loaded now; it
  // loads nothing.
  bool Holds(const EngineConfig& config) const;
  // Every model, then the library.
  void Release();

 private:
  struct Entry {
    std::wstring key;
    std::unique_ptr<SpeechEngine> engine;
    SpeechPace pace;
  };
  bool EnsureLibrary(const std::wstring& libraryDir, std::string& error);

  std::vector<Entry> entries_;
  std::wstring libraryDir_;  // the loaded library's; empty when none
};

}  // namespace parlix
