// The quick text dialog (resource 400): a button's caption, text and voice.
// UI thread only.
#pragma once

#include "settings/Settings.h"

#include <windows.h>

#include <vector>

namespace parlix {

// The dialog on a copy of `quickText`; true after OK with the record
// updated, false with it untouched.
bool RunQuickTextDialog(HINSTANCE instance, HWND owner, QuickText& quickText,
                        const std::vector<VoiceConfig>& voices);

}  // namespace parlix
