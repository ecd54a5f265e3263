// The speech worker: one background thread with a FIFO of requests and one
// of speech made ahead, and the policy between them. Its model cache is
// EngineCache.h's, what it does with a request SpeechJob.h's, the posting of
// results WorkerResults.h's.
// Interface functions: UI thread. The worker thread alone touches the library,
// the cached engines and the directory the library came from. Results belong
// to the receiver once posted.
#pragma once

#include "settings/Settings.h"
#include "speech/SpeechEngine.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace parlix {

enum SpeechRequestKind : int32_t { kRequestLoad = 0, kRequestSpeak = 1, kRequestUnload = 2 };
// kSpeechNotLoaded: a preparation whose voice's model was not loaded; nothing
// was made (see SubmitPreparation).
enum SpeechStatus : int32_t {
  kSpeechDone = 0,
  kSpeechCancelled = 1,
  kSpeechFailed = 2,
  kSpeechNotLoaded = 3,
};

constexpr UINT WM_SPEECH_RESULT = WM_APP + 1;

struct SpeechRequest {
  int32_t kind = kRequestSpeak;
  uint32_t id = 0;
  EngineConfig config;
  std::string text;  // UTF-8
  int32_t speaker = 0;
  float speed = 1.0f;
  // A long first sentence is cut after its first clause, which comes as a
  // part of its own (see FirstClauseEnd).
  bool splitFirstClause = false;
};

// Created by the worker for every request it takes; posted as the lParam of
// WM_SPEECH_RESULT. The receiver owns and deletes it.
//
// A speak request's speech comes in parts: while the library is still
// working on a text, each finished sentence is posted at once as a part
// (lastPart false, status done). The request's last part follows when the
// library is done; it carries the final status and the speech not posted
// before (the last sentence, or the whole text when it has one sentence), and
// it is the only part of a text that fails or is cancelled.
struct SpeechResult {
  int32_t kind = kRequestSpeak;
  uint32_t id = 0;
  int32_t status = kSpeechDone;
  std::string error;  // UTF-8, set when status is kSpeechFailed
  std::vector<int16_t> samples;
  int32_t sampleRate = 0;
  bool lastPart = true;  // false: more of this request's speech follows
};

// Engine configuration for a voice: paths resolved against the data directory,
// the library directory from the settings (empty: the data directory).
EngineConfig BuildEngineConfig(const VoiceConfig& voice, const Settings& settings,
                               const std::wstring& dataDirectory);

// Cache key of a model: everything that makes the library load another model
// (the library directory, speaker and speed are not part of it).
std::wstring EngineCacheKey(const EngineConfig& config);

// Gives the request the next id (1, 2, ... for the life of the process),
// appends it and wakes the worker. Returns the id, or 0 when the request was
// dropped (no worker runs, or no memory).
uint32_t SubmitSpeechRequest(SpeechRequest request);
// An id from the same sequence that no request carries, for speech that is
// played again without a new request.
uint32_t ReserveRequestId();
// Drops queued speak requests and stops the one being synthesised; queued
// loads and unloads stay. Preparations are not touched.
void CancelSpeech();
// The same for one speak request or preparation: drops it when it is queued,
// stops it when it is being synthesised (the library ends after the sentence
// it is making, and the request's last part says cancelled); every other
// request goes on.
void CancelSpeechRequest(uint32_t id);

// Speech made ahead of time, which nobody has asked for yet: a preparation
// waits behind every other request, and a request submitted while one is
// being synthesised stops it, so it never delays a real request by more than
// the sentence being made. It runs below normal priority on every thread
// that makes it, and only with a model that is loaded already: otherwise its
// one result says kSpeechNotLoaded, and no model is loaded for it. Its
// results are posted like those of a speak request, under its id; nothing
// else marks them. `ahead`: before the preparations queued without it (and
// after those queued with it). Returns the id, or 0 when dropped.
uint32_t SubmitPreparation(SpeechRequest request, bool ahead);
// Turns preparation `id` into a speak request as if submitted now: queued, it
// moves behind the queued requests, and a preparation being synthesised gives
// way to it; being synthesised, it goes on at normal priority, and Stop now
// stops it. False when it is neither queued nor running (done, or already
// stopped), so that its speech, if any, is all posted.
bool AdoptPreparation(uint32_t id);

enum StartWorkerCode : int32_t {
  kWorkerStarted = 0,
  kWorkerNoEvent = 1,
  kWorkerNoThread = 2,
  kWorkerStuck = 3,
};
// Starts the worker posting its results as `messageId` to `targetWindow`.
StartWorkerCode StartSpeechWorker(HWND targetWindow, UINT messageId);
// Stops the worker, waiting at most 20 s; pins the DLL when it does not end.
void StopSpeechWorker();
bool SpeechWorkerRunning();
// True once a worker did not stop in time; stays true for the rest of the
// process, and no worker starts again.
bool SpeechWorkerStuck();

}  // namespace parlix
