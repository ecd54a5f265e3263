// The free-standing window's place: made where the settings say, with a
// stored placement repaired first so that the window can always be seen;
// the placement saved back; always on top. Nothing of this applies to an
// embedded window. UI thread only.
#pragma once

#include "settings/Settings.h"

#include <windows.h>

namespace parlix {

// Repairs a stored placement that is too small or lies outside the virtual
// screen. The limits and defaults are sizes at 96 DPI, scaled to `dpi`.
void RepairPlacement(Settings& s, UINT dpi);
// Makes the free-standing window at the repaired placement, with its
// controls, and shows it.
void CreateFreeStandingWindow();
void ApplyAlwaysOnTop();
// Copies the free-standing window's normal rectangle and maximized state
// into the settings.
void SaveWindowPlacement();

}  // namespace parlix
