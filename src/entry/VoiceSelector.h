// The main window's voice selector (the names its rows show are
// VoiceDisplayName's, voices/ModelDirectory).
// UI thread only.
#pragma once

namespace parlix {

// The selector's rows from the settings' voices, the current one selected.
void FillVoiceCombo();
// The selector's CBN_SELCHANGE: another voice becomes current and is loaded.
void OnVoiceSelected();

}  // namespace parlix
