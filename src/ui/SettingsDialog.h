// The settings dialog (resource 200) with its voice editor, and applying its
// result to the running plug-in. UI thread only; modal.
#pragma once

#include "settings/Settings.h"

#include <windows.h>

#include <string>

namespace parlix {

// Runs the dialog over `owner` and applies the result: saved always; while
// started, engine and voice reloaded when needed, the microphone mode
// re-applied to known calls, the main window re-created or re-embedded when
// the embedding button changed.
void ShowSettingsDialog(HWND owner);

// Runs the dialog on `workingCopy`. True when it holds values to apply: after
// OK, or after Cancel when downloads added voices (only those are added).
bool RunSettingsDialog(HINSTANCE instance, HWND owner, Settings& workingCopy,
                       const std::wstring& dataDirectory);

}  // namespace parlix
