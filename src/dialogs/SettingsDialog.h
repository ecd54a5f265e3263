// The settings dialog (resource 200) with its voice editor. It edits a copy
// of the settings; applying the result is window/ApplySettings' job. UI thread
// only; modal.
#pragma once

#include "settings/Settings.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace parlix {

// What a run of the dialog leaves.
struct SettingsDialogResult {
  // OK was pressed: `edited` holds what the dialog shows.
  bool accepted = false;
  Settings edited;
  // Every voice that downloads appended during the dialog; Cancel keeps them.
  std::vector<VoiceConfig> voicesAddedByDownloads;
};

// The dialog's parameter, kept in its DWLP_USER while it runs.
struct SettingsDialogState {
  HINSTANCE instance = nullptr;  // for the nested download dialog
  SettingsDialogResult* result = nullptr;
  std::wstring dataDirectory;
  // Index of the voice shown in the editor; -1 or out of range: none.
  int32_t selectedVoice = -1;
  // Set while LoadVoiceEditor fills the editor, so that the Name field's
  // change notifications are ignored.
  bool updating = false;
};

// Runs the dialog over `owner` on a copy of `settings`.
SettingsDialogResult RunSettingsDialog(HINSTANCE instance, HWND owner, const Settings& settings,
                                       const std::wstring& dataDirectory);

// The voice editor and the voice list of a running dialog.
// Editor to voice, when the selection names a voice.
void StoreVoiceEditor(HWND dialog, SettingsDialogState& state);
// Voice to editor; the editor is disabled while no voice is selected.
void LoadVoiceEditor(HWND dialog, SettingsDialogState& state);
void FillVoiceListBox(HWND dialog, const SettingsDialogState& state);
// The selected row follows the Name field while the user types.
void RefreshVoiceListName(HWND dialog, const SettingsDialogState& state);

// The voice directories the download dialog installed (full paths, in the
// order of installation) become voices of the edited copy: the editor is
// stored first, a directory whose model is configured already selects that
// voice, new voices are remembered so that Cancel keeps them.
void AddDownloadedVoices(HWND dialog, SettingsDialogState& state,
                         const std::vector<std::wstring>& installedDirectories);

}  // namespace parlix
