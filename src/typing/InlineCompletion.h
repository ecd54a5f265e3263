// The completion offered inline in the input box, after the caret and
// selected, as in a browser's address bar: Right or End accepts it, typing
// on replaces it (a matching letter keeps the rest offered), Backspace or
// Delete removes it, and anything else (another key, a click, the focus
// leaving) withdraws it first, so an offer never becomes text unaccepted.
// A screen reader hears the offer as the box's selection. UI thread only.
#pragma once

#include <windows.h>

#include <string>

namespace parlix {

// A key comes to the box; true when it accepted the offer (not passed on).
bool CompletionKeyDown(HWND inputBox, WPARAM key);
// Around the edit control's own handling of WM_CHAR.
void CompletionBeforeChar(HWND inputBox);
void CompletionAfterChar(HWND inputBox, WPARAM character);
// Takes an offer out of the box, leaving what was typed and accepted.
void WithdrawCompletion(HWND inputBox);
// Around an edit of the box under a shown offer (a finished sentence leaving
// the box before it): the offer is taken out first, and given back, to be
// offered again after the edit at the caret (when the caret is then at the
// end with nothing selected), so that it stays known as an offer and never
// turns into text. Empty when no offer was shown.
std::wstring TakeCompletionOut(HWND inputBox);
void ShowCompletionAgain(HWND inputBox, const std::wstring& offer);
// The box's text without an offer it shows: what Enter would send.
std::wstring TypedText(HWND inputBox);

}  // namespace parlix
