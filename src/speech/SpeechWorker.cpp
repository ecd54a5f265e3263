#include "speech/SpeechWorker.h"

#include "speech/ClauseSplit.h"
#include "speech/SpeechLibrary.h"
#include "util/Log.h"
#include "util/Owners.h"
#include "util/PathUtil.h"
#include "util/PostedPayload.h"
#include "util/text/TextUtil.h"

#include <float.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <exception>
#include <memory>
#include <utility>

namespace parlix {

namespace {

constexpr DWORD kStopWaitMs = 20000;
// GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN.
constexpr DWORD kPinOwnModuleFlags = 5;
constexpr size_t kThreadsTextChars = 32;
// A result that cannot be posted is tried again every 50 ms for 10 s.
constexpr int kPostAttempts = 200;
constexpr DWORD kPostRetryMs = 50;

// Guards the queue, the busy flag and the pairing of busy and cancel. Set up on
// the first start and never deleted: a worker that did not stop in time may
// still use it.
CRITICAL_SECTION g_queueLock;
bool g_queueLockReady = false;  // UI thread
std::deque<SpeechRequest> g_queue;
// Speech made ahead of time; taken only when g_queue is empty. Under the lock.
std::deque<SpeechRequest> g_preparations;
// The id of the speak request or preparation being synthesised (0: none),
// and whether it is still a preparation; under the queue lock.
uint32_t g_runningId = 0;
bool g_runningPrepared = false;
std::atomic<int32_t> g_stopFlag{0};
std::atomic<int32_t> g_busyFlag{0};
// Non-zero stops the synthesis under way; raised by the UI thread, cleared
// when the worker takes a speak request.
std::atomic<int32_t> g_cancelFlag{0};

// The running worker's thread and the event that wakes it; UI thread (the
// worker gets the event's handle as its thread parameter).
HandlePtr g_wakeEvent;
HandlePtr g_thread;
// Written by the UI thread while no worker runs (or one is abandoned), read by
// the worker.
HWND g_targetWindow = nullptr;
UINT g_messageId = 0;
// Ids of requests; never reused in a process, so a result is never taken for
// that of an earlier start. UI thread.
uint32_t g_nextRequestId = 1;
// A worker did not stop in time (UI thread).
bool g_workerStuck = false;

// Directory the loaded library came from; empty when none. Worker thread only.
std::wstring g_loadedLibraryDir;

class QueueLock {
 public:
  QueueLock() { EnterCriticalSection(&g_queueLock); }
  ~QueueLock() { LeaveCriticalSection(&g_queueLock); }
  QueueLock(const QueueLock&) = delete;
  QueueLock& operator=(const QueueLock&) = delete;
};

// ---- Worker thread ---------------------------------------------------------

struct EngineCacheEntry {
  std::wstring key;
  std::unique_ptr<SpeechEngine> engine;
};
// Most recently used first; owned by the worker thread, so a worker that is
// abandoned at process exit never touches a half-unloaded library.
using EngineCache = std::vector<EngineCacheEntry>;

// Every engine goes before the library that made it.
void ReleaseLibrary(EngineCache& cache) {
  cache.clear();
  UnloadSpeechLibrary();
  g_loadedLibraryDir.clear();
}

bool EnsureLibrary(EngineCache& cache, const std::wstring& libraryDir, std::string& error) {
  if (IsSpeechLibraryLoaded() && g_loadedLibraryDir != libraryDir) ReleaseLibrary(cache);
  if (IsSpeechLibraryLoaded()) return true;
  if (LoadSpeechLibrary(libraryDir, error) != kLibraryLoaded) return false;
  g_loadedLibraryDir = libraryDir;
  return true;
}

// The cached engine for the config, loading it (and the library) when needed.
// Before a new model loads only the most recently used one stays loaded.
SpeechEngine* AcquireEngine(EngineCache& cache, const EngineConfig& config, std::string& error) {
  if (!EnsureLibrary(cache, config.libraryDir, error)) return nullptr;
  const std::wstring key = EngineCacheKey(config);
  auto hit = std::find_if(cache.begin(), cache.end(),
                          [&key](const EngineCacheEntry& entry) { return entry.key == key; });
  if (hit != cache.end()) {
    std::rotate(cache.begin(), hit, hit + 1);
    return cache.front().engine.get();
  }
  while (cache.size() > 1) cache.pop_back();
  auto engine = std::make_unique<SpeechEngine>();
  if (LoadModel(*engine, config, error) != kModelLoaded) return nullptr;
  cache.insert(cache.begin(), EngineCacheEntry{key, std::move(engine)});
  return cache.front().engine.get();
}

SpeechStatus StatusOfGeneration(GenerateCode code) {
  switch (code) {
    case kGenerateDone:
      return kSpeechDone;
    case kGenerateCancelled:
      return kSpeechCancelled;
    case kGenerateFailed:
      break;
  }
  return kSpeechFailed;
}

// A request's result is all the UI hears of its end: while the message queue
// is full it is tried again for a while (the UI thread empties the queue),
// until the worker is asked to stop.
void PostResult(std::unique_ptr<SpeechResult> result) {
  for (int attempt = 0; attempt < kPostAttempts; ++attempt) {
    if (g_stopFlag.load() != 0) return;
    const SpeechResult* payload = result.get();
    if (PostMessageW(g_targetWindow, g_messageId, 0, reinterpret_cast<LPARAM>(payload))) {
      result.release();  // the receiver owns it now
      return;
    }
    Sleep(kPostRetryMs);
  }
  LogMessage("Speech result %u could not be posted\n", result->id);
}

// Thrown by the sentence sink: the library stops, and the text fails.
struct SentenceNotPosted {};

// A sentence of a text that is still being synthesised goes to the UI at
// once, so that it can be played while the library makes the rest. A
// sentence that cannot be posted fails its text: the text must not go on
// without it.
void PostSentence(uint32_t id, std::vector<int16_t>& samples, int32_t sampleRate) {
  auto part = std::make_unique<SpeechResult>();
  part->kind = kRequestSpeak;
  part->id = id;
  part->samples = std::move(samples);
  part->sampleRate = sampleRate;
  part->lastPart = false;
  if (g_stopFlag.load() != 0) return;
  if (!PostOwned(g_targetWindow, g_messageId, 0, std::move(part))) throw SentenceNotPosted();
}

// The first clause of a long first sentence, made and posted on its own, so
// that it plays while the rest is made. Returns the status of its synthesis
// and leaves in `rest` what is still to be spoken.
SpeechStatus SpeakFirstClause(SpeechEngine& engine, const SpeechRequest& request,
                              SpeechResult& result, std::string& rest) {
  const size_t cut = request.splitFirstClause ? FirstClauseEnd(request.text) : 0;
  if (cut == 0) return kSpeechDone;
  std::vector<int16_t> clause;
  const SpeechStatus status = StatusOfGeneration(
      GenerateSpeech(engine, request.text.substr(0, cut), request.speaker, request.speed,
                     &g_cancelFlag, clause, result.error));
  result.sampleRate = engine.sampleRate;
  if (status != kSpeechDone) return status;
  try {
    PostSentence(request.id, clause, engine.sampleRate);
  } catch (const SentenceNotPosted&) {
    result.error = "speech generation failed: the first clause could not be handed over";
    return kSpeechFailed;
  }
  const size_t next = request.text.find_first_not_of(" \t\r\n", cut);
  rest = next == std::string::npos ? std::string() : request.text.substr(next);
  return kSpeechDone;
}

void Speak(EngineCache& cache, const SpeechRequest& request, SpeechResult& result) {
  SpeechEngine* engine = AcquireEngine(cache, request.config, result.error);
  if (engine == nullptr) {
    result.status = kSpeechFailed;
    return;
  }
  if (g_cancelFlag.load() != 0) {
    result.status = kSpeechCancelled;
    return;
  }
  std::string text = request.text;
  result.status = SpeakFirstClause(*engine, request, result, text);
  if (result.status != kSpeechDone) return;
  const uint32_t id = request.id;
  const SentenceSink sentences = [id](std::vector<int16_t>& samples, int32_t sampleRate) {
    PostSentence(id, samples, sampleRate);
  };
  result.status = StatusOfGeneration(GenerateSpeech(*engine, text, request.speaker, request.speed,
                                                    &g_cancelFlag, result.samples, result.error,
                                                    &sentences));
  result.sampleRate = engine->sampleRate;
}

void Load(EngineCache& cache, const SpeechRequest& request, SpeechResult& result) {
  SpeechEngine* engine = AcquireEngine(cache, request.config, result.error);
  if (engine == nullptr) {
    result.status = kSpeechFailed;
  } else {
    result.sampleRate = engine->sampleRate;
  }
}

void HandleRequest(EngineCache& cache, const SpeechRequest& request, SpeechResult& result) {
  switch (request.kind) {
    case kRequestSpeak:
      Speak(cache, request, result);
      break;
    case kRequestUnload:
      ReleaseLibrary(cache);
      break;
    case kRequestLoad:
      Load(cache, request, result);
      break;
    default:
      break;
  }
}

// A request that failed in an unforeseen way (out of memory, mostly) still
// gets its result, so the UI does not wait for it forever.
void FailRequest(SpeechResult& result, const char* what) {
  result.samples.clear();
  result.samples.shrink_to_fit();
  result.status = kSpeechFailed;
  result.error = std::string("speech request failed: ") + what;
}

bool StillPrepared(uint32_t id) {
  QueueLock lock;
  return g_runningId == id && g_runningPrepared;
}

void ProcessRequest(EngineCache& cache, const SpeechRequest& request) {
  auto result = std::make_unique<SpeechResult>();
  result->kind = request.kind;
  result->id = request.id;
  try {
    HandleRequest(cache, request, *result);
  } catch (const std::exception& e) {
    FailRequest(*result, e.what());
  } catch (...) {
    FailRequest(*result, "unknown error");
  }
  // A preparation that nobody took fails quietly: it may yet be asked for,
  // and then it is reported like any other.
  if (result->status >= kSpeechFailed && !StillPrepared(request.id)) {
    LogMessage("%s\n", result->error.c_str());
  }
  PostResult(std::move(result));
}

// Takes the oldest request, or the oldest preparation when no request waits.
// A speak request marks the worker busy and starts with a clear cancel flag,
// both under the lock that CancelSpeech takes, so a cancel reaches exactly
// the speak requests submitted before it. A preparation is not busy: Stop
// leaves it alone.
bool TakeRequest(SpeechRequest& request) {
  QueueLock lock;
  std::deque<SpeechRequest>& from = g_queue.empty() ? g_preparations : g_queue;
  if (from.empty()) return false;
  request = std::move(from.front());
  from.pop_front();
  if (request.kind == kRequestSpeak) {
    const bool prepared = &from == &g_preparations;
    g_busyFlag.exchange(prepared ? 0 : 1);
    g_cancelFlag.exchange(0);
    g_runningId = request.id;
    g_runningPrepared = prepared;
  }
  return true;
}

void ClearBusy() {
  QueueLock lock;
  g_busyFlag.exchange(0);
  g_runningId = 0;
  g_runningPrepared = false;
}

// Removes the queued speak request `id` from `queue`; true when there was one.
bool EraseQueued(std::deque<SpeechRequest>& queue, uint32_t id) {
  auto found = std::find_if(queue.begin(), queue.end(), [id](const SpeechRequest& r) {
    return r.kind == kRequestSpeak && r.id == id;
  });
  if (found == queue.end()) return false;
  queue.erase(found);
  return true;
}

// Appends under the lock and wakes the worker; `place` puts the request in.
template <typename Place>
uint32_t Enqueue(SpeechRequest& request, Place place) {
  if (g_thread == nullptr) return 0;
  const uint32_t id = g_nextRequestId++;
  request.id = id;
  try {
    QueueLock lock;
    place(request);
  } catch (...) {
    return 0;
  }
  SetEvent(g_wakeEvent.get());
  return id;
}

void RunWorker(EngineCache& cache, HANDLE wakeEvent) {
  while (g_stopFlag.load() == 0) {
    SpeechRequest request;
    if (!TakeRequest(request)) {
      // Auto-reset: an append after the empty check leaves the event set.
      WaitForSingleObject(wakeEvent, INFINITE);
      continue;
    }
    try {
      ProcessRequest(cache, request);
    } catch (...) {
      LogMessage("Speech request %u dropped: out of memory\n", request.id);
    }
    if (request.kind == kRequestSpeak) ClearBusy();
  }
}

// `parameter` is the wake event, which outlives the thread.
DWORD WINAPI WorkerThread(void* parameter) {
  // The library's numeric code must not trap on what the host's FPU setting
  // would turn into exceptions.
  _controlfp(_MCW_EM, _MCW_EM);
  EngineCache cache;
  try {
    RunWorker(cache, static_cast<HANDLE>(parameter));
  } catch (...) {
    LogMessage("Speech worker ended by an unexpected error\n");
  }
  try {
    ReleaseLibrary(cache);
  } catch (...) {
  }
  return 0;
}

// ---- UI thread -------------------------------------------------------------

// Keeps the code the abandoned worker still runs mapped when the host unloads
// the plug-in.
void PinOwnModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(kPinOwnModuleFlags, reinterpret_cast<LPCWSTR>(&g_queueLock), &module);
}

void ClearQueue() {
  QueueLock lock;
  g_queue.clear();
  g_preparations.clear();
}

}  // namespace

EngineConfig BuildEngineConfig(const VoiceConfig& voice, const Settings& settings,
                               const std::wstring& dataDirectory) {
  auto resolve = [&dataDirectory](const std::string& path) {
    return ResolvePath(dataDirectory, Utf8ToWide(path));
  };
  EngineConfig config;
  config.libraryDir = settings.LibraryDir.empty() ? dataDirectory : resolve(settings.LibraryDir);
  config.numThreads = settings.NumThreads;
  config.modelType = voice.ModelType;
  config.model = resolve(voice.Model);
  config.tokens = resolve(voice.Tokens);
  config.dataDir = resolve(voice.DataDir);
  config.lexicon = resolve(voice.Lexicon);
  config.voicesFile = resolve(voice.VoicesFile);
  config.lang = voice.Lang;
  return config;
}

std::wstring EngineCacheKey(const EngineConfig& config) {
  wchar_t threads[kThreadsTextChars];
  FormatWideText(threads, kThreadsTextChars, L"%d", config.numThreads);
  const wchar_t separator = L'|';
  return Utf8ToWide(config.modelType) + separator + config.model + separator + config.tokens +
         separator + config.dataDir + separator + config.lexicon + separator + config.voicesFile +
         separator + Utf8ToWide(config.lang) + separator + threads;
}

// A preparation being synthesised gives way: it stops after the sentence it
// is making, and the UI asks for it again if it still wants it.
uint32_t SubmitSpeechRequest(SpeechRequest request) {
  return Enqueue(request, [](SpeechRequest& r) {
    g_queue.push_back(std::move(r));
    if (g_runningPrepared) g_cancelFlag.exchange(1);
  });
}

uint32_t ReserveRequestId() { return g_nextRequestId++; }

uint32_t SubmitPreparation(SpeechRequest request, bool ahead) {
  request.kind = kRequestSpeak;
  return Enqueue(request, [ahead](SpeechRequest& r) {
    if (ahead) {
      g_preparations.push_front(std::move(r));
    } else {
      g_preparations.push_back(std::move(r));
    }
  });
}

void CancelSpeechRequest(uint32_t id) {
  if (g_thread == nullptr || id == 0) return;
  QueueLock lock;
  if (EraseQueued(g_queue, id) || EraseQueued(g_preparations, id)) return;
  if (g_runningId == id) g_cancelFlag.exchange(1);
}

bool AdoptPreparation(uint32_t id) {
  if (g_thread == nullptr || id == 0) return false;
  QueueLock lock;
  auto queued = std::find_if(g_preparations.begin(), g_preparations.end(),
                             [id](const SpeechRequest& r) { return r.id == id; });
  if (queued != g_preparations.end()) {
    g_queue.push_back(std::move(*queued));
    g_preparations.erase(queued);
    return true;
  }
  if (g_runningId != id || !g_runningPrepared || g_cancelFlag.load() != 0) return false;
  g_runningPrepared = false;
  g_busyFlag.exchange(1);
  return true;
}

void CancelSpeech() {
  if (g_thread == nullptr) return;
  QueueLock lock;
  const bool busy = g_busyFlag.load() != 0;
  g_queue.erase(std::remove_if(g_queue.begin(), g_queue.end(),
                               [](const SpeechRequest& r) { return r.kind == kRequestSpeak; }),
                g_queue.end());
  if (busy) g_cancelFlag.exchange(1);
}

StartWorkerCode StartSpeechWorker(HWND targetWindow, UINT messageId) {
  if (g_thread) return kWorkerStarted;
  if (g_workerStuck) {
    LogMessage("Previous worker thread still running - restart Vrel\n");
    return kWorkerStuck;
  }
  if (!g_queueLockReady) {
    InitializeCriticalSection(&g_queueLock);
    g_queueLockReady = true;
  }
  g_targetWindow = targetWindow;
  g_messageId = messageId;
  g_stopFlag.exchange(0);
  g_busyFlag.exchange(0);
  g_cancelFlag.exchange(0);
  ClearQueue();
  HandlePtr wakeEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  if (!wakeEvent) return kWorkerNoEvent;
  g_thread.reset(CreateThread(nullptr, 0, &WorkerThread, wakeEvent.get(), 0, nullptr));
  if (!g_thread) return kWorkerNoThread;
  g_wakeEvent = std::move(wakeEvent);
  return kWorkerStarted;
}

void StopSpeechWorker() {
  if (!g_thread) return;
  ClearQueue();
  g_cancelFlag.exchange(1);
  g_stopFlag.exchange(1);
  SetEvent(g_wakeEvent.get());
  if (WaitForSingleObject(g_thread.get(), kStopWaitMs) == WAIT_OBJECT_0) {
    g_thread.reset();
    g_wakeEvent.reset();
    g_targetWindow = nullptr;
    return;
  }
  // The abandoned worker still holds the event and the target window; it sees
  // the stop flag after its current request, discards the result and ends.
  LogMessage(
      "Worker thread did not stop in time - plugin DLL stays loaded, restart Vrel to use plugin "
      "again\n");
  PinOwnModule();
  g_workerStuck = true;
  g_wakeEvent.release();  // leaked on purpose: the abandoned worker may still wait on it
  g_thread.reset();       // only the handle closes; the thread runs on, abandoned
}

bool SpeechWorkerRunning() { return g_thread != nullptr; }

bool SpeechWorkerStuck() { return g_workerStuck; }

}  // namespace parlix
