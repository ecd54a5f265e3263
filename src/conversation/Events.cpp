#include "conversation/Events.h"

#include "conversation/Conversation.h"
#include "conversation/PreparedSpeech.h"
#include "conversation/TypingPause.h"
#include "playback/cue/TypingCue.h"

namespace parlix {

void OnInputKey() {
  NoteTypingKey();    // the typing cue plays into the call
  CheckHoldPhrase();  // the caller has waited this long
}

void OnInputChanged() {
  NoteInputChanged();  // the typing pause starts again
}

void OnTextSent() {
  SilenceTypingCue();  // no typing sound once the text has gone, until the next typing key
  NoteTextSent();      // the hold phrase may come again
}

void OnVoiceLoadRequested(uint32_t id, const EngineConfig& config) {
  NoteVoiceLoadRequested();       // greetings wait for the load
  NoteVoiceLoading(id, config);   // the speech made ahead watches for its result
  RefreshPreparedSpeech();        // what was made with another voice goes
}

void OnVoiceLoaded() {
  NoteVoiceLoaded();  // the calls that came up meanwhile are greeted
}

void OnCurrentVoiceReady() {
  RefreshPreparedSpeech();  // the typed text and the quick texts are made ahead
}

CallSink EventsCallSink() {
  CallSink sink;
  sink.callEstablished = &GreetNewCall;  // greeted now, or once the voice has loaded
  return sink;
}

}  // namespace parlix
