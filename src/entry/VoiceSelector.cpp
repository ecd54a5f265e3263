/*
 * Mirrors the configured voices in the combo box and makes the row the user picks the current
 * voice. Row numbers serve as indexes into the voice list, so the box has to be refilled when that
 * list changes.
 */
#include "entry/VoiceSelector.h"

#include "controls/MainControls.h"
#include "conversation/SpeakRequests.h"
#include "resources/resource.h"
#include "settings/CurrentSettings.h"
#include "util/RunningPlugin.h"
#include "util/text/TextUtil.h"
#include "voices/ModelDirectory.h"

#include <windows.h>

namespace parlix {

void FillVoiceCombo() {
  HWND combo = MainWindowControl(IDC_VOICE_COMBO);
  if (combo == nullptr) return;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  const Settings& settings = CurrentSettings();
  for (const VoiceConfig& voice : settings.Voices) {
    const std::wstring name = VoiceDisplayName(voice, CurrentPaths().dataDirectory);
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(settings.CurrentVoice), 0);
}

void OnVoiceSelected() {
  const LRESULT row = SendMessageW(MainWindowControl(IDC_VOICE_COMBO), CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL gives CB_ERR, -1, when no row is selected.
  if (row < 0) return;
  const Settings& settings = CurrentSettings();
  // Picking the current voice again does not reload it, and a row beyond the list is ignored.
  if (static_cast<size_t>(row) < settings.Voices.size() && row != settings.CurrentVoice) {
    ChangeSettings([row](Settings& s) { s.CurrentVoice = static_cast<int32_t>(row); });
    LoadCurrentVoice();
  }
}

}  // namespace parlix
