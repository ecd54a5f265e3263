// The calls the plug-in knows and has changed, microphone silencing and
// sidetone. It owns the three call sets; others read them. Message window
// thread (the host's UI thread) only; emptied by stop.
#pragma once

#include "hostapi/HostMethods.h"

#include <json/value.h>

#include <cstdint>
#include <set>
#include <string>

namespace parlix {

// Calls seen "ESTABLISHED" and not yet "CLOSED".
const std::set<uint32_t>& KnownCalls();
// Calls whose input the plug-in switched to a file; given their microphone
// back at stop.
const std::set<uint32_t>& SwitchedCalls();
// Calls on which the plug-in switched sidetone on; switched off at stop.
const std::set<uint32_t>& SidetoneCalls();

// How the calls report a call that has come up while the plug-in runs (not
// the calls it finds at start), without knowing who listens. Installed by
// the frame at start; a null member is skipped.
struct CallSink {
  void (*callEstablished)(uint32_t uid) = nullptr;
};
void SetCallSink(const CallSink& sink);

// "PlayAudioFile" for a file in the profile directory; a success records the
// call the host played into as switched. uid 0 names no call.
PlayAudioFileResult PlayFileIntoCall(const std::string& fileName, uint32_t uid);

// Host events are numbered as they are posted, so that what playback took
// before the host sent an event can be told from what it took after, however
// the messages of the host and of the speech worker meet in the queue.
// NumberHostEvent: any thread, the number of an event about to be posted;
// HostEventsNumbered: how many have been numbered so far.
uint32_t NumberHostEvent();
uint32_t HostEventsNumbered();

// A "call_state" event posted as host event number `sentAt` (without it: one
// that comes now). A call it makes known goes to the sink.
void HandleCallState(const Json::Value& call);
void HandleCallState(const Json::Value& call, uint32_t sentAt);
// The call has ended (its "CLOSED" event, or the host no longer knows it),
// by the host's word in event number `endedAt` (without it: now): it leaves
// the three sets, and speech into it and for it ends.
void ForgetCall(uint32_t uid);
void ForgetCall(uint32_t uid, uint32_t endedAt);
// How long ago (ms) the known call was first reported established; false
// when it is not known.
bool CallAgeMs(uint32_t uid, uint32_t& ageMs);
// Feeds the silence file into the call, or gives it its microphone back,
// according to SilenceMicrophone. Results are not checked.
void ApplyMicrophoneMode(uint32_t uid);
// The same for every known call but the one being spoken into, whose speech
// ends by itself (after the setting changed).
void ReapplyMicrophoneMode();
// Switches sidetone on every known call (and any still on) according to the
// settings Sidetone and SidetoneLevel.
void ApplySidetone();

// Start: takes over the calls the host already has ("GetCalls").
void TakeOverHostCalls();
// Stop: every switched call gets its microphone back, sidetone goes off where
// the plug-in switched it on, and all three sets are emptied.
void RestoreCallsAtStop();

}  // namespace parlix
