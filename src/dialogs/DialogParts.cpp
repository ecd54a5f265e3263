/*
 * Moves bool settings to and from a dialog's check boxes by walking a table of control ids and
 * member pointers, and ends a dialog as cancelled after an unexpected error.
 */
#include "dialogs/DialogParts.h"

#include "util/Log.h"

namespace parlix {

void ShowCheckFields(HWND dialog, const CheckField* fields, size_t count, const Settings& settings) {
  for (size_t i = 0; i < count; ++i) {
    CheckDlgButton(dialog, fields[i].id, settings.*fields[i].field ? BST_CHECKED : BST_UNCHECKED);
  }
}

void ReadCheckFields(HWND dialog, const CheckField* fields, size_t count, Settings& settings) {
  for (size_t i = 0; i < count; ++i) {
    // Any state but BST_CHECKED, the indeterminate one included, is stored as false.
    settings.*fields[i].field = IsDlgButtonChecked(dialog, fields[i].id) == BST_CHECKED;
  }
}

INT_PTR CancelAfterError(HWND dialog, const char* dialogName) {
  LogMessage("Unexpected error in the %s\n", dialogName);
  EndDialog(dialog, IDCANCEL);
  return TRUE;
}

}  // namespace parlix
