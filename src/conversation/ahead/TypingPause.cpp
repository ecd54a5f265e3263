#include "conversation/ahead/TypingPause.h"

#include "resources/resource.h"
#include "settings/CurrentSettings.h"
#include "typing/InlineCompletion.h"
#include "controls/MainControls.h"
#include "conversation/ahead/PreparedSpeech.h"
#include "util/Log.h"
#include "util/text/TextUtil.h"

#include <algorithm>
#include <deque>
#include <string>

namespace parlix {
namespace {

// The latest gaps between changes of the input box, and the last change.
struct KeyGaps {
  std::deque<DWORD> gaps;
  DWORD lastChange = 0;
  bool anyChange = false;
};
KeyGaps g_keys;

void NoteChangeTime() {
  const DWORD now = GetTickCount();
  if (g_keys.anyChange) {
    const DWORD gap = now - g_keys.lastChange;
    if (gap < kShortestKeyGapMs) return;  // the same key's change, in steps
    if (gap <= kLongestKeyGapMs) {
      g_keys.gaps.push_back(gap);
      if (g_keys.gaps.size() > kLearnedKeyGaps) g_keys.gaps.pop_front();
    }
  }
  g_keys.lastChange = now;
  g_keys.anyChange = true;
}

UINT PauseMs() {
  return LearnedTypingPauseMs(std::vector<DWORD>(g_keys.gaps.begin(), g_keys.gaps.end()));
}

// What Enter would send, trimmed: an offered completion is not part of it.
std::wstring TrimmedInput(HWND input) { return TrimBlanks(TypedText(input)); }

void CALLBACK TypingPauseElapsed(HWND window, UINT, UINT_PTR id, DWORD) {
  KillTimer(window, id);
  try {
    PrepareTypedText(TrimmedInput(window));
  } catch (...) {
    LogMessage("Unexpected error while preparing speech\n");
  }
}

// The text as it is once the change is complete: a preparation of another
// text goes, and the pause starts again.
void LookAtText(HWND input) {
  const std::wstring text = TrimmedInput(input);
  KeepTypedOnlyFor(text);
  if (text.empty() || !CurrentSettings().PrepareSpeech) {
    KillTimer(input, kTypingPauseTimerId);
    return;
  }
  SetTimer(input, kTypingPauseTimerId, PauseMs(), &TypingPauseElapsed);
}

void CALLBACK TextChanged(HWND window, UINT, UINT_PTR id, DWORD) {
  KillTimer(window, id);
  try {
    LookAtText(window);
  } catch (...) {
    LogMessage("Unexpected error while preparing speech\n");
  }
}

}  // namespace

UINT LearnedTypingPauseMs(std::vector<DWORD> gaps) {
  if (gaps.empty()) return kTypingPauseMs;
  const size_t middle = gaps.size() / 2;
  std::nth_element(gaps.begin(), gaps.begin() + middle, gaps.end());
  DWORD median = gaps[middle];
  if (gaps.size() % 2 == 0) {
    const DWORD below = *std::max_element(gaps.begin(), gaps.begin() + middle);
    median = (median + below) / 2;
  }
  return std::max<UINT>(kTypingPauseMs, static_cast<UINT>(2 * median));
}

// The look at the text waits for the next turn of the message loop: while
// a completion is offered, the box changes first and selects the offer after.
void NoteInputChanged() {
  HWND input = MainWindowControl(IDC_INPUT_BOX);
  if (input == nullptr) return;
  NoteChangeTime();
  SetTimer(input, kTextChangedTimerId, USER_TIMER_MINIMUM, &TextChanged);
}

void RefreshPreparedSpeech() {
  HWND input = MainWindowControl(IDC_INPUT_BOX);
  if (input != nullptr) LookAtText(input);
  PrepareQuickTexts();
}

}  // namespace parlix
