// The input box: its keys, and sending its text to be spoken. UI thread only.
#pragma once

#include <windows.h>

namespace parlix {

// Gives the main window's input box its keyboard rules.
void SubclassInputBox(HWND inputBox);

// Sends the input box's text, trimmed; nothing for blanks only. The box is
// emptied first.
void SendInputText();

}  // namespace parlix
