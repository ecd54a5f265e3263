// What the worker does with one request it has taken: a load, an unload, or
// a text made into speech part by part (the first part planned by the
// voice's pace, see PartPlan.h), with its result posted. Worker thread only.
#pragma once

#include "speech/worker/EngineCache.h"
#include "speech/worker/SpeechWorker.h"
#include "speech/worker/WorkerResults.h"

#include <atomic>
#include <cstdint>

namespace parlix {

struct JobContext {
  ResultTarget target;
  // Non-zero stops the synthesis under way (raised by the UI thread).
  const std::atomic<int32_t>* cancel = nullptr;
  // True while request `id` is still speech made ahead that nobody asked
  // for: its failure is not logged.
  bool (*unasked)(uint32_t id) = nullptr;
};

// Handles the request and posts its result (after the parts posted before).
void RunJob(EngineCache& cache, const SpeechRequest& request, const JobContext& context);

}  // namespace parlix
