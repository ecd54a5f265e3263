#include "ui/SettingsDialog.h"

namespace parlix {

// The dialog itself is being written; until then the host's settings entry
// and the menu command open nothing.
void ShowSettingsDialog(HWND /*owner*/) {}

bool RunSettingsDialog(HINSTANCE /*instance*/, HWND /*owner*/, Settings& /*workingCopy*/,
                       const std::wstring& /*dataDirectory*/) {
  return false;
}

}  // namespace parlix
