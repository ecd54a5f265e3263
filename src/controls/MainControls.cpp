#include "controls/MainControls.h"

#include "resources/resource.h"

namespace parlix {
namespace {

// Handles of the window and the controls it keeps; all null while no window
// exists.
struct MainControls {
  HWND window = nullptr;
  HWND quickTextTooltip = nullptr;
};
MainControls g_controls;

}  // namespace

HWND MainWindowHandle() { return g_controls.window; }

HWND MainWindowControl(int id) {
  return g_controls.window != nullptr ? GetDlgItem(g_controls.window, id) : nullptr;
}

HWND QuickTextTooltip() { return g_controls.quickTextTooltip; }

void FocusInputBox() {
  if (HWND input = MainWindowControl(IDC_INPUT_BOX)) SetFocus(input);
}

void SetMainWindowHandle(HWND window) { g_controls.window = window; }
void SetQuickTextTooltip(HWND tooltip) { g_controls.quickTextTooltip = tooltip; }
void ClearMainWindowHandles() { g_controls = MainControls(); }

}  // namespace parlix
