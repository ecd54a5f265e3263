/*
 * Hands out loaded models by configuration, so that a repeated request skips the slow load.
 * Acquire first settles which library is loaded, then finds the model by its key or loads it, and
 * puts it at the front of the list. A change of library directory empties the cache, which is why
 * the key can leave the directory out.
 */
#include "speech/worker/EngineCache.h"

#include "speech/SpeechLibrary.h"
#include "speech/worker/SpeechWorker.h"
#include "speech/worker/WorkPriority.h"
#include "util/text/TextUtil.h"

#include <algorithm>
#include <utility>

namespace parlix {
namespace {

// The longest "%d" text, -2147483648, takes 11 characters and the terminator.
constexpr size_t kThreadsTextChars = 32;

}  // namespace

// Windows file names cannot hold '|', so neighbouring paths cannot run together into another
// model's key.
std::wstring EngineCacheKey(const EngineConfig& config) {
  wchar_t threads[kThreadsTextChars];
  FormatWideText(threads, kThreadsTextChars, L"%d", config.numThreads);
  const wchar_t separator = L'|';
  return Utf8ToWide(config.modelType) + separator + config.model + separator + config.tokens +
         separator + config.dataDir + separator + config.lexicon + separator + config.voicesFile +
         separator + Utf8ToWide(config.lang) + separator + threads;
}

EngineCache::~EngineCache() { Release(); }

// Every engine goes before the library that made it.
void EngineCache::Release() {
  entries_.clear();
  UnloadSpeechLibrary();
  ForgetLibraryThreads();
  libraryDir_.clear();
}

bool EngineCache::EnsureLibrary(const std::wstring& libraryDir, std::string& error) {
  if (IsSpeechLibraryLoaded() && libraryDir_ != libraryDir) Release();
  if (IsSpeechLibraryLoaded()) return true;
  if (LoadSpeechLibrary(libraryDir, error) != kLibraryLoaded) return false;
  libraryDir_ = libraryDir;
  return true;
}

// Leaves the order of use as it is; only Acquire changes it.
bool EngineCache::Holds(const EngineConfig& config) const {
  if (!IsSpeechLibraryLoaded() || libraryDir_ != config.libraryDir) return false;
  const std::wstring key = EngineCacheKey(config);
  return std::any_of(entries_.begin(), entries_.end(),
                     [&key](const Entry& entry) { return entry.key == key; });
}

CachedEngine EngineCache::Acquire(const EngineConfig& config, std::string& error) {
  if (!EnsureLibrary(config.libraryDir, error)) return CachedEngine();
  const std::wstring key = EngineCacheKey(config);
  auto hit = std::find_if(entries_.begin(), entries_.end(),
                          [&key](const Entry& entry) { return entry.key == key; });
  // Room is made before the load, so a third model is never in memory: with A, B held, C drops B
  // and gives C, A; if C fails, A remains.
  if (hit == entries_.end()) {
    while (entries_.size() > 1) entries_.pop_back();
    auto engine = std::make_unique<SpeechEngine>();
    // The threads the library starts for the model (onnxruntime's pool) work
    // on speech as the worker does and take its priority.
    const std::vector<DWORD> before = ProcessThreadIds();
    const LoadModelCode loaded = LoadModel(*engine, config, error);
    // Comes before the result check, so threads left by a failed load are noted too.
    AddLibraryThreads(before, ProcessThreadIds());
    if (loaded != kModelLoaded) return CachedEngine();
    entries_.insert(entries_.begin(), Entry{key, std::move(engine), SpeechPace()});
  } else {
    // Moves the hit to the front and keeps the others' order: A, B with a hit on B becomes B, A.
    std::rotate(entries_.begin(), hit, hit + 1);
  }
  // The pace lies inside the vector, so the pointer holds only until the next Acquire or Release.
  return CachedEngine{entries_.front().engine.get(), &entries_.front().pace};
}

}  // namespace parlix
