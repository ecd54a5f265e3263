#include "conversation/Conversation.h"

#include "conversation/SpeakRequests.h"
#include "playback/CallTexts.h"
#include "playback/CallState.h"
#include "playback/PlaybackController.h"
#include "playback/cue/TypingCue.h"
#include "settings/CurrentSettings.h"
#include "util/text/TextUtil.h"
#include "conversation/VoiceLoaded.h"

#include <windows.h>

#include <set>
#include <string>

namespace parlix {
namespace {

struct Conversation {
  // Calls that came up before the voice was loaded: greeted once it is.
  std::set<uint32_t> awaitingGreeting;
  // The hold phrase was spoken and no text has been sent since.
  bool holdSpoken = false;
  // The caller has been waiting since (a key while nothing was spoken); 0: not waiting.
  DWORD waitingSince = 0;
  DWORD lastKey = 0;  // the last typing key while waiting
};
Conversation g_conversation;

void SpeakSetting(const std::string& text, uint32_t intoCall = 0) {
  const std::wstring trimmed = TrimBlanks(Utf8ToWide(text));
  if (!trimmed.empty()) SpeakText(trimmed, -1, intoCall);
}

void Greet(uint32_t uid) { SpeakSetting(CurrentSettings().Greeting, uid); }

bool SomethingSpoken() {
  return CurrentPlaybackState() != PlaybackState::Idle || QueuedItemCount() != 0 ||
         ExpectedSpeechCount() != 0;
}

}  // namespace

void GreetNewCall(uint32_t uid) {
  if (!CurrentSettings().GreetOnCall) return;
  if (CurrentVoiceLoaded()) {
    Greet(uid);
  } else {
    g_conversation.awaitingGreeting.insert(uid);
  }
}

// The clock runs from the first key in an established call while nothing is
// spoken, for as long as the person types: speech, no call, or a pause longer
// than the typing window (the person listens) starts it again.
void CheckHoldPhrase() {
  const int32_t seconds = CurrentSettings().HoldPhraseSeconds;
  const DWORD now = GetTickCount() | 1;  // never 0, which means "not waiting"
  if (seconds <= 0 || g_conversation.holdSpoken) return;
  if (KnownCalls().empty() || SomethingSpoken()) {
    g_conversation.waitingSince = 0;
    return;
  }
  if (g_conversation.waitingSince == 0 || now - g_conversation.lastKey > kTypingWindowMs) {
    g_conversation.waitingSince = now;
  }
  g_conversation.lastKey = now;
  if (now - g_conversation.waitingSince < static_cast<DWORD>(seconds) * 1000) return;
  g_conversation.holdSpoken = true;
  g_conversation.waitingSince = 0;
  SpeakSetting(CurrentSettings().HoldPhrase);
}

void ResetConversation() { g_conversation = Conversation(); }

// A call that ended while the voice was loading gets no greeting, nor one that
// came up too long ago (a voice fixed ten minutes into a call).
void GreetWaitingCalls() {
  const std::set<uint32_t> waiting = g_conversation.awaitingGreeting;
  g_conversation.awaitingGreeting.clear();
  for (uint32_t uid : waiting) {
    // Not for a call that has gone, nor one that has been up too long.
    if (CallTextMayStart(uid) && CurrentSettings().GreetOnCall) Greet(uid);
  }
}

void SpeakGreeting() { Greet(0); }

void NoteTextSent() {
  g_conversation.holdSpoken = false;
  g_conversation.waitingSince = 0;
}

}  // namespace parlix
