#include "playback/parts/EndRules.h"

#include <algorithm>

namespace parlix {
namespace {

constexpr uint32_t kCallLeadMs = 150;
constexpr uint32_t kLocalLeadMs = 300;
constexpr uint32_t kTailMs = 100;
constexpr uint32_t kLocalGraceMs = 200;      // local sound ends after duration + 200 ms
constexpr uint32_t kCallTimeoutMs = 5000;    // call files at the latest after duration + 5 s
constexpr uint32_t kBaselineWindowMs = 300;  // the host may count errors while it switches

// The earliest time at which the file's end can be seen.
uint32_t EarliestEndMs(const FileEnd& file) {
  return file.local ? file.durationMs + kLocalGraceMs : file.durationMs;
}

}  // namespace

uint32_t LeadMs(bool local) { return local ? kLocalLeadMs : kCallLeadMs; }

uint32_t TailMs(bool lastPart) { return lastPart ? kTailMs : 0; }

uint32_t BaselineWindowMs(const FileEnd& file) {
  if (file.lastPart) return kBaselineWindowMs;
  return std::min(kBaselineWindowMs, file.durationMs / 2);
}

uint32_t PollPeriodMs(const FileEnd& file, uint32_t elapsedMs) {
  if (file.lastPart) return kPollMs;
  // At least one poll falls into the baseline window, however short it is.
  const uint32_t window = BaselineWindowMs(file);
  if (!file.local && elapsedMs < window) {
    return std::max(kEndWatchMs, std::min(kPollMs, window / 2));
  }
  return elapsedMs + kPollMs >= EarliestEndMs(file) ? kEndWatchMs : kPollMs;
}

bool LocalFileEnded(const FileEnd& file, uint32_t elapsedMs) {
  return elapsedMs >= file.durationMs + kLocalGraceMs;
}

uint32_t EarliestCallEndMs(const FileEnd& file) { return file.lastPart ? 0 : file.durationMs; }

bool CallFileTimedOut(const FileEnd& file, uint32_t elapsedMs) {
  return elapsedMs > file.durationMs + kCallTimeoutMs;
}

}  // namespace parlix
