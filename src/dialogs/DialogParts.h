// What the dialog procedures share: check boxes that stand for settings, OK
// and Cancel of a dialog that edits a copy of a record, and the way out
// after an unexpected error. UI thread only.
#pragma once

#include "settings/Settings.h"
#include "util/Log.h"

#include <windows.h>

#include <cstddef>

namespace parlix {

// A check box of a dialog and the setting it stands for.
struct CheckField {
  int id;
  bool Settings::*field;
};

// Each check box shows its setting; each setting takes its check box's state.
template <size_t N>
void ShowCheckFields(HWND dialog, const CheckField (&fields)[N], const Settings& settings) {
  for (const CheckField& check : fields) {
    CheckDlgButton(dialog, check.id, settings.*check.field ? BST_CHECKED : BST_UNCHECKED);
  }
}
template <size_t N>
void ReadCheckFields(HWND dialog, const CheckField (&fields)[N], Settings& settings) {
  for (const CheckField& check : fields) {
    settings.*check.field = IsDlgButtonChecked(dialog, check.id) == BST_CHECKED;
  }
}

// WM_COMMAND of a dialog with OK and Cancel: OK hands the dialog's state to
// `onOk`, which ends the dialog when what was entered is good; Cancel ends
// it. FALSE for any other command, and for OK before the state is there.
template <typename State>
INT_PTR OnOkOrCancel(HWND dialog, WPARAM wParam, State* state, void (*onOk)(HWND, State&)) {
  if (LOWORD(wParam) == IDOK && state != nullptr) {
    onOk(dialog, *state);
    return TRUE;
  }
  if (LOWORD(wParam) == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

// A dialog procedure caught an exception: logged ("Unexpected error in the "
// and `dialogName`), and the dialog ends as if cancelled, so nothing
// half-edited is applied.
inline INT_PTR CancelAfterError(HWND dialog, const char* dialogName) {
  LogMessage("Unexpected error in the %s\n", dialogName);
  EndDialog(dialog, IDCANCEL);
  return TRUE;
}

}  // namespace parlix
