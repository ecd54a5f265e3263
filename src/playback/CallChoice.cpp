#include "playback/CallChoice.h"

#include "hostapi/HostMethods.h"
#include "playback/CallState.h"

namespace parlix {

uint32_t ChooseCall() {
  if (KnownCalls().empty()) return 0;
  uint32_t uid = 0;
  const bool current = HostGetCurrentCall(uid) == kHostOk;
  // Read again after the host call: a host may dispatch a "CLOSED" inside it.
  if (current && KnownCalls().count(uid) != 0) return uid;
  return KnownCalls().empty() ? 0 : *KnownCalls().begin();
}

bool CallHasGone(uint32_t uid) {
  int32_t errorCount = 0;
  return HostGetAudioErrorCount(uid, errorCount) == kHostNotAvailable;
}

}  // namespace parlix
