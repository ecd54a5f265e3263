// The end of a text, for every reason: played out, stopped, its call ended,
// a part that could not be played, a failure in the library (also a part the
// worker could not hand over). One place writes the text's one history line,
// hands the microphone back and stops what is left of its synthesis. Owns
// the calls whose microphone is due once the next text has started.
// Message window thread only.
#pragma once

#include "playback/parts/SpokenText.h"

namespace parlix {

constexpr wchar_t kStoppedMark[] = L" [stopped]";
constexpr wchar_t kCallEndedMark[] = L" [call ended]";
constexpr wchar_t kNotSpokenMark[] = L" [not spoken]";

// Ends the text: its history line (voice prefix, text, mark) unless its error
// stands alone, then its error line; its synthesis is stopped when parts may
// still come. The call it played into: after Stop it gets the microphone mode
// at once (cutting the speech off); after the call ended nothing; otherwise
// its microphone is due (unless silencing is on), given by
// GiveBackDueMicrophones.
void EndText(PlaybackItem item);

// Gives the microphone back to every call it is due to, unless the next text
// already plays into that call.
void GiveBackDueMicrophones();
// Stop of the plug-in: nothing is due any more.
void ForgetDueMicrophones();

}  // namespace parlix
