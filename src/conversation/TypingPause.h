// The pause in typing after which the input box's text is prepared (see
// PreparedSpeech): a timer on the input box, restarted by every change of
// its text. UI thread only.
#pragma once

#include <windows.h>

namespace parlix {

// The text stays unchanged this long before it is prepared.
constexpr UINT kTypingPauseMs = 300;
// The timers' ids on the input box: the pause, and the look at the text
// once the change is complete (an offered completion is shown in steps).
constexpr UINT_PTR kTypingPauseTimerId = 22;
constexpr UINT_PTR kTextChangedTimerId = 23;

// EN_CHANGE of the input box: a preparation of another text goes, and the
// pause starts again.
void NoteInputChanged();
// The voice, its settings or the quick texts may have changed, or the voice
// has loaded: what no longer fits goes, and what is missing is prepared.
void RefreshPreparedSpeech();

}  // namespace parlix
