// The settings dialog as the plug-in runs it: opened from the main menu or
// the host's settings entry, its result applied onto the settings as they
// are when it closes, and then to the running plug-in. UI thread only.
#pragma once

#include "dialogs/SettingsDialog.h"
#include "settings/Settings.h"

#include <windows.h>

namespace parlix {

// Runs the dialog over `owner` and applies the result: while stopped, saved
// (a failure is shown); while started, also the engine and voice reloaded
// when needed, the microphone mode re-applied to the known calls, the main
// window re-created or re-embedded when the embedding button changed.
void ShowSettingsDialog(HWND owner);

// `settings` after a run of the dialog: after OK the fields the dialog shows
// (the rest as it is in `settings`, which may have changed while the dialog
// ran); after Cancel only the voices downloads added. False when there is
// nothing to apply.
bool MergeDialogResult(const SettingsDialogResult& result, Settings& settings);

}  // namespace parlix
