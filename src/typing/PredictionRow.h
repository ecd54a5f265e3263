// The row of predicted words above the input box: up to five words for the
// word being typed, or the next one after a blank, the likeliest first,
// renewed after every key (words/Prediction through ui/Learning). Alt+1 to
// Alt+5 or a click puts a word in: the word being typed is completed and a
// blank follows, as if typed, so the next word is offered inline at once.
//
// The words are plain static texts that never take the focus, so typing
// goes on in the box. A screen reader reads them as the row's texts; the
// row does not announce its changes at every key, only when the person
// asks with Alt+0, which gives the words to the row's summary and raises an
// alert for it. "Conversation"/"PredictionRow" switches the row off.
// UI thread only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace parlix {

// Creates the row's controls in `parent` with `font` (may be null); the
// main window's layout places and shows them.
void CreatePredictionRow(HWND parent, HFONT font);

// Shows or hides the row; shown, it is renewed for the input box.
void ShowPredictionRow(bool shown);

// Renews the row for the text before the caret of `inputBox` (an offer
// shown after the caret is not typed text). Empties it while switched off.
void RefreshPredictionRow(HWND inputBox);

// Puts the row's word at `index` (0 to 4) into the input box; false when
// the row is off or holds no word there.
bool TakePredictedWord(size_t index);

// Alt+0: the row's words, numbered, become the summary's text and an alert
// is raised for it, so that a screen reader says them. False when off.
bool AnnouncePredictedWords();
// Alt+`digit`: 1 to 5 put that word in, 0 reads the row out; true when done.
bool TakePredictionRowKey(int digit);

// A command from the main window: a click on one of the row's words.
bool OnPredictionRowCommand(int id, int code);

// The words the row shows now, first to last (for the window's readers).
std::vector<std::wstring> PredictedWordsShown();

}  // namespace parlix
