// What keeps the caller from waiting in silence, besides the typing cue
// (playback/cue/TypingCue): the greeting spoken into a call that comes up, and
// the hold phrase spoken once when the user has been typing for a while with
// nothing said. Both are spoken as normal texts (history line, Stop,
// Repeat). It owns which calls still wait for their greeting and the hold
// phrase's clock; whether the voice has loaded is VoiceLoaded.h's. UI thread only.
#pragma once

#include <cstdint>

namespace parlix {

// A call came up: greeted now when the voice has loaded, else once it has.
void GreetNewCall(uint32_t uid);
// Start and stop: no call waits for a greeting, the hold phrase may be
// spoken.
void ResetConversation();

// The current voice has loaded (see VoiceLoaded.h): the calls that came up
// before are greeted.
void GreetWaitingCalls();

// The "Speak greeting" command.
void SpeakGreeting();

// A typing key in the input box: the hold phrase's clock runs, and the
// phrase is spoken when it has run out.
void CheckHoldPhrase();
// The user sent a text (typed or a quick text): the hold phrase may come
// again.
void NoteTextSent();

}  // namespace parlix
