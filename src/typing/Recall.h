// Earlier texts at a key: Up in the input box brings back the previous text
// sent while the box is empty or shows a recalled text unedited; Up again
// goes further back, Down forward, and past the newest the box empties.
// UI thread only.
#pragma once

#include <windows.h>

namespace parlix {

// Up or Down (without Shift, Ctrl or Alt) in `inputBox`; true when the key
// recalled (the edit control must not move the caret as well).
bool HandleRecallKey(HWND inputBox, WPARAM key);

// The box no longer shows a recalled text (it was sent, or the texts were
// forgotten).
void ResetRecall();

}  // namespace parlix
