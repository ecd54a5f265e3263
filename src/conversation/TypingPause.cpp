#include "conversation/TypingPause.h"

#include "resources/resource.h"
#include "settings/CurrentSettings.h"
#include "typing/InlineCompletion.h"
#include "controls/MainControls.h"
#include "conversation/PreparedSpeech.h"
#include "util/Log.h"
#include "util/text/TextUtil.h"

#include <string>

namespace parlix {
namespace {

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
  SetTimer(input, kTypingPauseTimerId, kTypingPauseMs, &TypingPauseElapsed);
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

// The look at the text waits for the next turn of the message loop: while
// a completion is offered, the box changes first and selects the offer after.
void NoteInputChanged() {
  HWND input = MainWindowControl(IDC_INPUT_BOX);
  if (input == nullptr) return;
  SetTimer(input, kTextChangedTimerId, USER_TIMER_MINIMUM, &TextChanged);
}

void RefreshPreparedSpeech() {
  HWND input = MainWindowControl(IDC_INPUT_BOX);
  if (input != nullptr) LookAtText(input);
  PrepareQuickTexts();
}

}  // namespace parlix
