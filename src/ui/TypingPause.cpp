/*
 * Restarts a timer at each noted input change and, once typing has paused, hands the trimmed text
 * to PrepareTypedText.
 */
#include "ui/TypingPause.h"

#include "resources/resource.h"
#include "settings/CurrentSettings.h"
#include "ui/MainWindow.h"
#include "ui/PreparedSpeech.h"
#include "ui/WindowText.h"
#include "util/Log.h"
#include "util/TextUtil.h"

#include <string>

namespace parlix {
namespace {

std::wstring TrimmedInput(HWND input) { return TrimBlanks(WindowText(input)); }

void CALLBACK TypingPauseElapsed(HWND window, UINT, UINT_PTR id, DWORD) {
  // Windows timers repeat until killed; this one must fire once per pause.
  KillTimer(window, id);
  try {
    PrepareTypedText(TrimmedInput(window));
  } catch (...) {
    LogMessage("Unexpected error while preparing speech\n");
  }
}

}  // namespace

void NoteInputChanged() {
  HWND input = MainWindowControl(IDC_INPUT_BOX);
  if (input == nullptr) return;
  const std::wstring text = TrimmedInput(input);
  // Done before the empty test, so that a cleared box is reported too.
  KeepTypedOnlyFor(text);
  if (text.empty() || !CurrentSettings().PrepareSpeech) {
    KillTimer(input, kTypingPauseTimerId);
    return;
  }
  // Reusing the id replaces the running timer, which restarts the wait.
  SetTimer(input, kTypingPauseTimerId, kTypingPauseMs, &TypingPauseElapsed);
}

void RefreshPreparedSpeech() {
  NoteInputChanged();
  PrepareQuickTexts();
}

}  // namespace parlix
