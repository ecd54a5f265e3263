// Status line and voice loading for the main window. UI thread only.
#pragma once

#include <string>

namespace parlix {

// Text of the status line; survives window re-creation.
extern std::wstring StatusText;

// Stores the text as StatusText (and shows it when the status label exists).
void SetStatusText(const std::wstring& text);

// Queues a load request for the current voice and says so in the status line.
void LoadCurrentVoice();

}  // namespace parlix
