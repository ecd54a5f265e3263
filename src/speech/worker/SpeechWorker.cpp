#include "speech/worker/SpeechWorker.h"

#include "speech/worker/EngineCache.h"
#include "speech/worker/SpeechJob.h"
#include "speech/worker/WorkPriority.h"
#include "util/Log.h"
#include "util/Owners.h"
#include "util/PathUtil.h"
#include "util/PostedPayload.h"
#include "util/text/TextUtil.h"

#include <float.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <utility>

namespace parlix {

namespace {

constexpr DWORD kStopWaitMs = 20000;
// GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN.
constexpr DWORD kPinOwnModuleFlags = 5;
constexpr char kNotLoaded[] = "the voice's model is not loaded";

// Guards the queue, the busy flag and the pairing of busy and cancel. Set up on
// the first start and never deleted: a worker that did not stop in time may
// still use it.
CRITICAL_SECTION g_queueLock;
bool g_queueLockReady = false;  // UI thread
std::deque<SpeechRequest> g_queue;
// Speech made ahead of time; taken only when g_queue is empty. Under the lock.
std::deque<SpeechRequest> g_preparations;
// How many of them, at its front, were queued ahead of the others.
size_t g_preparationsAhead = 0;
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

class QueueLock {
 public:
  QueueLock() { EnterCriticalSection(&g_queueLock); }
  ~QueueLock() { LeaveCriticalSection(&g_queueLock); }
  QueueLock(const QueueLock&) = delete;
  QueueLock& operator=(const QueueLock&) = delete;
};

bool StillPrepared(uint32_t id) {
  QueueLock lock;
  return g_runningId == id && g_runningPrepared;
}

// Takes the oldest request, or the oldest preparation when no request waits.
// A speak request marks the worker busy and starts with a clear cancel flag,
// both under the lock that CancelSpeech takes, so a cancel reaches exactly
// the speak requests submitted before it. A preparation is not busy: Stop
// leaves it alone. A preparation whose model is not loaded is not made
// (`unmade`): loading it would make the next real request wait for a model
// nobody asked for.
enum class Taken { None, Request, Unmade };
Taken TakeRequest(const EngineCache& cache, SpeechRequest& request) {
  QueueLock lock;
  std::deque<SpeechRequest>& from = g_queue.empty() ? g_preparations : g_queue;
  if (from.empty()) return Taken::None;
  request = std::move(from.front());
  from.pop_front();
  const bool prepared = &from == &g_preparations;
  if (prepared && g_preparationsAhead > 0) --g_preparationsAhead;
  if (request.kind != kRequestSpeak) return Taken::Request;
  if (prepared && !cache.Holds(request.config)) return Taken::Unmade;
  g_busyFlag.exchange(prepared ? 0 : 1);
  g_cancelFlag.exchange(0);
  g_runningId = request.id;
  g_runningPrepared = prepared;
  SetSpeechPriority(prepared);
  return Taken::Request;
}

void PostUnmade(const ResultTarget& target, const SpeechRequest& request) {
  auto result = std::make_unique<SpeechResult>();
  result->id = request.id;
  result->status = kSpeechNotLoaded;
  result->error = kNotLoaded;
  PostResult(target, std::move(result));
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

// Removes the queued preparation `id`, keeping the count of those ahead.
bool ErasePreparation(uint32_t id) {
  auto found = std::find_if(g_preparations.begin(), g_preparations.end(),
                            [id](const SpeechRequest& r) { return r.id == id; });
  if (found == g_preparations.end()) return false;
  if (static_cast<size_t>(found - g_preparations.begin()) < g_preparationsAhead) {
    --g_preparationsAhead;
  }
  g_preparations.erase(found);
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
  JobContext context;
  context.target = ResultTarget{g_targetWindow, g_messageId, &g_stopFlag};
  context.cancel = &g_cancelFlag;
  context.unasked = &StillPrepared;
  while (g_stopFlag.load() == 0) {
    SpeechRequest request;
    const Taken taken = TakeRequest(cache, request);
    if (taken == Taken::None) {
      // Auto-reset: an append after the empty check leaves the event set.
      WaitForSingleObject(wakeEvent, INFINITE);
      continue;
    }
    try {
      if (taken == Taken::Unmade) {
        PostUnmade(context.target, request);
        continue;
      }
      // Loads, unloads and sent texts run at normal priority.
      if (request.kind != kRequestSpeak) SetSpeechPriority(false);
      RunJob(cache, request, context);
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
  AddWorkerThread();
  try {
    EngineCache cache;
    try {
      RunWorker(cache, static_cast<HANDLE>(parameter));
    } catch (...) {
      LogMessage("Speech worker ended by an unexpected error\n");
    }
    cache.Release();
  } catch (...) {
  }
  ForgetWorkerThread();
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
  g_preparationsAhead = 0;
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
      g_preparations.insert(g_preparations.begin() + g_preparationsAhead, std::move(r));
      ++g_preparationsAhead;
    } else {
      g_preparations.push_back(std::move(r));
    }
  });
}

void CancelSpeechRequest(uint32_t id) {
  if (g_thread == nullptr || id == 0) return;
  QueueLock lock;
  if (EraseQueued(g_queue, id) || ErasePreparation(id)) return;
  if (g_runningId == id) g_cancelFlag.exchange(1);
}

bool AdoptPreparation(uint32_t id) {
  if (g_thread == nullptr || id == 0) return false;
  QueueLock lock;
  auto queued = std::find_if(g_preparations.begin(), g_preparations.end(),
                             [id](const SpeechRequest& r) { return r.id == id; });
  if (queued != g_preparations.end()) {
    g_queue.push_back(std::move(*queued));
    if (static_cast<size_t>(queued - g_preparations.begin()) < g_preparationsAhead) {
      --g_preparationsAhead;
    }
    g_preparations.erase(queued);
    // Now a request like any other: the preparation under way gives way.
    if (g_runningPrepared) g_cancelFlag.exchange(1);
    return true;
  }
  if (g_runningId != id || !g_runningPrepared || g_cancelFlag.load() != 0) return false;
  g_runningPrepared = false;
  g_busyFlag.exchange(1);
  // A sent text: the rest of it is made at normal priority.
  SetSpeechPriority(false);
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
