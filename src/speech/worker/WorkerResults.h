// Posting the worker's results to the message window: a request's result,
// and the parts of a text posted while the rest is still being made. Worker
// thread only.
#pragma once

#include "speech/worker/SpeechWorker.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace parlix {

// Where results go, and the flag that says the worker is being stopped
// (nothing is posted then).
struct ResultTarget {
  HWND window = nullptr;
  UINT message = 0;
  const std::atomic<int32_t>* stop = nullptr;
};

// A request's result is all the UI hears of its end: while the message queue
// is full it is tried again for a while (the UI thread empties the queue),
// until the worker is asked to stop.
void PostResult(const ResultTarget& target, std::unique_ptr<SpeechResult> result);

// Thrown by PostPart: the library stops, and the text fails.
struct PartNotPosted {};

// A part of a text that is still being made goes to the UI at once, so that
// it can be played while the library makes the rest. A part that cannot be
// posted fails its text (throws PartNotPosted): the text must not go on
// without it.
void PostPart(const ResultTarget& target, uint32_t id, std::vector<int16_t>& samples,
              int32_t sampleRate);

}  // namespace parlix
