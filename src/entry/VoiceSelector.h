// The main window's voice selector and the names voices are listed under.
// UI thread only.
#pragma once

#include "settings/Settings.h"

#include <string>

namespace parlix {

// A voice's name for lists ("(unnamed)" when empty), with " (missing)" when
// its model file is not there.
std::wstring VoiceDisplayName(const VoiceConfig& voice, const std::wstring& dataDirectory);

// The selector's rows from the settings' voices, the current one selected.
void FillVoiceCombo();
// The selector's CBN_SELCHANGE: another voice becomes current and is loaded.
void OnVoiceSelected();

}  // namespace parlix
