#include "speech/worker/SpeechJob.h"

#include "util/Log.h"

#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace parlix {
namespace {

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

double NowMs() {
  LARGE_INTEGER counter;
  LARGE_INTEGER frequency;
  QueryPerformanceCounter(&counter);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

double SpeechMs(size_t samples, int32_t sampleRate) {
  return sampleRate > 0 ? static_cast<double>(samples) * 1000.0 / sampleRate : 0;
}

// One call of the library, timed into the voice's pace. With `sink` the
// sentences it finishes before the last go there.
SpeechStatus Generate(const CachedEngine& cached, const SpeechRequest& request,
                      const std::string& text, const JobContext& context,
                      std::vector<int16_t>& samples, std::string& error, bool postSentences) {
  size_t posted = 0;
  const uint32_t id = request.id;
  const ResultTarget& target = context.target;
  const SentenceSink sink = [&posted, &target, id](std::vector<int16_t>& sentence,
                                                   int32_t sampleRate) {
    posted += sentence.size();
    PostPart(target, id, sentence, sampleRate);
  };
  const double start = NowMs();
  const SpeechStatus status = StatusOfGeneration(
      GenerateSpeech(*cached.engine, text, request.speaker, request.speed, context.cancel,
                     samples, error, postSentences ? &sink : nullptr));
  if (status == kSpeechDone) {
    cached.pace->Note(NowMs() - start, SpeechMs(posted + samples.size(),
                                                cached.engine->sampleRate));
  }
  return status;
}

std::string TrimmedFrom(const std::string& text, size_t from) {
  const size_t next = text.find_first_not_of(" \t\r\n", from);
  return next == std::string::npos ? std::string() : text.substr(next);
}

// The first part, made alone and posted when more follows; leaves in `rest`
// what is still to be spoken (empty: the first part was all of it, and it is
// in the result).
SpeechStatus SpeakFirstPart(const CachedEngine& cached, const SpeechRequest& request,
                            const JobContext& context, SpeechResult& result, std::string& rest) {
  rest = request.text;
  const size_t cut = FirstPartEnd(request.text, request.splitFirstClause, *cached.pace);
  if (cut == 0) return kSpeechDone;
  std::vector<int16_t> first;
  const SpeechStatus status = Generate(cached, request, request.text.substr(0, cut), context,
                                       first, result.error, false);
  result.sampleRate = cached.engine->sampleRate;
  if (status != kSpeechDone) return status;
  rest = TrimmedFrom(request.text, cut);
  if (rest.empty()) {
    result.samples = std::move(first);
    return kSpeechDone;
  }
  try {
    PostPart(context.target, request.id, first, cached.engine->sampleRate);
  } catch (const PartNotPosted&) {
    result.error = "speech generation failed: the first part could not be handed over";
    return kSpeechFailed;
  }
  return kSpeechDone;
}

void Speak(EngineCache& cache, const SpeechRequest& request, const JobContext& context,
           SpeechResult& result) {
  const CachedEngine cached = cache.Acquire(request.config, result.error);
  if (cached.engine == nullptr) {
    result.status = kSpeechFailed;
    return;
  }
  if (context.cancel->load() != 0) {
    result.status = kSpeechCancelled;
    return;
  }
  std::string rest;
  result.status = SpeakFirstPart(cached, request, context, result, rest);
  if (result.status != kSpeechDone || rest.empty()) return;
  result.status = Generate(cached, request, rest, context, result.samples, result.error, true);
  result.sampleRate = cached.engine->sampleRate;
}

void Load(EngineCache& cache, const SpeechRequest& request, SpeechResult& result) {
  const CachedEngine cached = cache.Acquire(request.config, result.error);
  if (cached.engine == nullptr) {
    result.status = kSpeechFailed;
  } else {
    result.sampleRate = cached.engine->sampleRate;
  }
}

void HandleRequest(EngineCache& cache, const SpeechRequest& request, const JobContext& context,
                   SpeechResult& result) {
  switch (request.kind) {
    case kRequestSpeak:
      Speak(cache, request, context, result);
      break;
    case kRequestUnload:
      cache.Release();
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

}  // namespace

void RunJob(EngineCache& cache, const SpeechRequest& request, const JobContext& context) {
  auto result = std::make_unique<SpeechResult>();
  result->kind = request.kind;
  result->id = request.id;
  try {
    HandleRequest(cache, request, context, *result);
  } catch (const std::exception& e) {
    FailRequest(*result, e.what());
  } catch (...) {
    FailRequest(*result, "unknown error");
  }
  // Speech made ahead that nobody took fails quietly: it may yet be asked
  // for, and then it is reported like any other.
  if (result->status >= kSpeechFailed && !context.unasked(request.id)) {
    LogMessage("%s\n", result->error.c_str());
  }
  PostResult(context.target, std::move(result));
}

}  // namespace parlix
