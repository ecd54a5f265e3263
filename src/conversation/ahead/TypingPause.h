// The pause in typing after which the sentence being typed is prepared (see
// TypedSpeech.h): a timer on the input box, restarted by every change of its
// text. The pause is long for this person: twice the median of their own
// gaps between changes, at least kTypingPauseMs, so that a slow typist's
// every key does not start a synthesis that the next key throws away.
// UI thread only.
#pragma once

#include <windows.h>

#include <cstddef>
#include <vector>

namespace parlix {

// The shortest pause after which the sentence being typed is prepared.
constexpr UINT kTypingPauseMs = 300;
// A gap longer than this is a pause, not typing: it is not learned. A gap
// shorter than the shortest is one change in steps (an offered completion is
// shown after the character that asked for it), not a key.
constexpr DWORD kLongestKeyGapMs = 5000;
constexpr DWORD kShortestKeyGapMs = 30;
// So many of the latest gaps are learned from.
constexpr size_t kLearnedKeyGaps = 32;
// The timers' ids on the input box: the pause, and the look at the text
// once the change is complete (an offered completion is shown in steps).
constexpr UINT_PTR kTypingPauseTimerId = 22;
constexpr UINT_PTR kTextChangedTimerId = 23;

// The pause after gaps between changes of `gaps` (ms, any order): twice
// their median, at least kTypingPauseMs; kTypingPauseMs without any.
UINT LearnedTypingPauseMs(std::vector<DWORD> gaps);

// EN_CHANGE of the input box: a preparation of another text goes, and the
// pause starts again.
void NoteInputChanged();
// The voice, its settings or the quick texts may have changed, or the voice
// has loaded: what no longer fits goes, and what is missing is prepared.
void RefreshPreparedSpeech();

}  // namespace parlix
