// The settings dialog (resource 200) with its voice editor, and applying its
// result to the running plug-in. UI thread only; modal.
#pragma once

#include "settings/Settings.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace parlix {

// The dialog's parameter, kept in its DWLP_USER while it runs.
struct SettingsDialogState {
  HINSTANCE instance = nullptr;     // for the nested download dialog
  Settings* workingCopy = nullptr;  // what the dialog edits; owned by RunSettingsDialog
  std::wstring dataDirectory;
  // Index of the voice shown in the editor; -1 or out of range: none.
  int32_t selectedVoice = -1;
  // Set while LoadVoiceEditor fills the editor, so that the Name field's
  // change notifications are ignored.
  bool updating = false;
  // Every voice that downloads appended during this dialog; Cancel keeps them.
  std::vector<VoiceConfig> voicesAddedByDownloads;
};

// Runs the dialog over `owner` and applies the result: while stopped, saved
// (a failure is shown); while started, also the engine and voice reloaded
// when needed, the microphone mode re-applied to the known calls, the main
// window re-created or re-embedded when the embedding button changed.
void ShowSettingsDialog(HWND owner);

// Runs the dialog on `workingCopy`. True when it holds values to apply: after
// OK, or after Cancel when downloads added voices (only those are added).
bool RunSettingsDialog(HINSTANCE instance, HWND owner, Settings& workingCopy,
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
// order of installation) become voices of the working copy: the editor is
// stored first, a directory whose model is configured already selects that
// voice, new voices are remembered so that Cancel keeps them.
void AddDownloadedVoices(HWND dialog, SettingsDialogState& state,
                         const std::vector<std::wstring>& installedDirectories);

// The file open dialog for the path in field `fieldId`; the chosen file goes
// into the field, relative to the data directory when inside it. `filter`
// is a list of NUL-terminated description and pattern pairs ending with an
// empty item. False when the user cancelled.
bool BrowseFile(HWND dialog, const SettingsDialogState& state, int fieldId, const wchar_t* filter);
// The folder browser; false when no folder was chosen.
bool BrowseFolder(HWND owner, const wchar_t* title, std::wstring& path);

}  // namespace parlix
