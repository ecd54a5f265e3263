#include "conversation/Events.h"

#include "conversation/Conversation.h"
#include "conversation/VoiceLoaded.h"
#include "conversation/ahead/PreparedSpeech.h"
#include "conversation/ahead/TypingPause.h"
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
  NoteVoiceLoading(id, config);  // no voice is loaded until this load's result
  RefreshPreparedSpeech();       // what was made with another voice goes
}

bool OnSpeechResultSeen(const SpeechResult& result) {
  return NoteLoadResult(result);  // the one voice-loaded state
}

void OnCurrentVoiceReady() {
  RefreshPreparedSpeech();  // the typed text and the quick texts are made ahead
  GreetWaitingCalls();      // the calls that came up meanwhile are greeted
}

CallSink EventsCallSink() {
  CallSink sink;
  sink.callEstablished = &GreetNewCall;  // greeted now, or once the voice has loaded
  return sink;
}

}  // namespace parlix
