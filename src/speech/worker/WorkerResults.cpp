/*
 * Hands speech results to a window as posted messages whose LPARAM carries a heap object.
 * PostResult retries a failed post, whereas PostPart calls PostOwned once and throws if that
 * fails.
 */
#include "speech/worker/WorkerResults.h"

#include "util/Log.h"
#include "util/PostedPayload.h"

#include <utility>

namespace parlix {
namespace {

// A result that cannot be posted is tried again every 50 ms for 10 s.
constexpr int kPostAttempts = 200;
constexpr DWORD kPostRetryMs = 50;

bool Stopping(const ResultTarget& target) {
  return target.stop != nullptr && target.stop->load() != 0;
}

}  // namespace

void PostResult(const ResultTarget& target, std::unique_ptr<SpeechResult> result) {
  for (int attempt = 0; attempt < kPostAttempts; ++attempt) {
    if (Stopping(target)) return;
    // Ownership stays here until a post succeeds, so stopping or giving up deletes the result.
    const SpeechResult* payload = result.get();
    if (PostMessageW(target.window, target.message, 0, reinterpret_cast<LPARAM>(payload))) {
      result.release();  // the receiver owns it now
      return;
    }
    Sleep(kPostRetryMs);
  }
  LogMessage("Speech result %u could not be posted\n", result->id);
}

void PostPart(const ResultTarget& target, uint32_t id, std::vector<int16_t>& samples,
              int32_t sampleRate) {
  auto part = std::make_unique<SpeechResult>();
  part->kind = kRequestSpeak;
  part->id = id;
  // The caller's samples are moved out even if the part is then dropped.
  part->samples = std::move(samples);
  part->sampleRate = sampleRate;
  part->lastPart = false;
  // A stop drops the part quietly, without the exception that would fail the text.
  if (Stopping(target)) return;
  if (!PostOwned(target.window, target.message, 0, std::move(part))) throw PartNotPosted();
}

}  // namespace parlix
