// Driving modal dialogs and popup menus the way a user would, from inside
// their own message loops: a DialogScript waits for each dialog (or menu) in
// turn on a timer of the calling thread and acts on it; helpers type into
// fields, press buttons, read lists and message boxes, and answer the common
// file and folder dialogs.
//
// Thread: the thread that owns the windows (the host's UI thread). A modal
// dialog or menu runs its own message loop on that thread and dispatches the
// script's timer, so the thread that opened the dialog gets control back only
// when the dialog has ended. Actions must not block: whatever opens a nested
// dialog or ends one is posted (PostClick), so the action returns first.
// Windows are looked up among the calling thread's windows only.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace hostsim {

constexpr wchar_t kDialogClass[] = L"#32770";
constexpr wchar_t kMenuClass[] = L"#32768";

// One step: wait until a visible, enabled window of `className` with the
// caption `title` (any caption when empty) belongs to this thread, and
// `ready` (when given) holds for it, then run `act` on it once.
struct DialogStep {
  DialogStep(std::wstring title, std::function<void(HWND window)> act,
             std::wstring className = kDialogClass,
             std::function<bool(HWND window)> ready = nullptr)
      : title(std::move(title)),
        act(std::move(act)),
        className(std::move(className)),
        ready(std::move(ready)) {}

  std::wstring title;
  std::function<void(HWND window)> act;
  std::wstring className;
  std::function<bool(HWND window)> ready;
};

// A popup menu step (the menu window of TrackPopupMenu).
DialogStep MenuStep(std::function<void(HWND menuWindow)> act);

// Runs its steps in order while it lives. When a step's window has not come
// within `giveUpMs`, every dialog and menu of the thread is cancelled, so a
// test never hangs, and the step is reported as not run. A dialog still (or
// newly) open after the last step is reported and cancelled too, unless it
// was open before the script began (a script may run inside another's step).
class DialogScript {
 public:
  explicit DialogScript(std::vector<DialogStep> steps, DWORD giveUpMs = 60000);
  ~DialogScript();
  DialogScript(const DialogScript&) = delete;
  DialogScript& operator=(const DialogScript&) = delete;

  // Every step ran.
  bool Finished() const;
  // What went wrong, one line each (empty when nothing did).
  std::string Problems() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// The visible, enabled window of this thread with that class and caption
// (any caption when empty), or null.
HWND FindThreadWindow(const std::wstring& title, const std::wstring& className = kDialogClass);

// --- Acting on a dialog ---

// Replaces a field's text as pasting would (WM_SETTEXT; an edit reports
// EN_CHANGE). Characters an ES_NUMBER field would refuse from the keyboard
// get in this way too.
void SetItemText(HWND dialog, int id, const std::wstring& text);
// Posts a click to a visible, enabled button; false (nothing posted) for one
// a user could not click.
bool PostClick(HWND dialog, int id);
// Checks or unchecks a check box by clicking it when its state differs.
bool SetChecked(HWND dialog, int id, bool checked);
// Alt and `letter` (lower case) as the dialog's own message loop hands them
// to the dialog manager (IsDialogMessage with WM_SYSCHAR from the control
// with the focus): the control whose text underlines the letter, or the
// field after such a label, gets the focus (a check box is also clicked).
// True when the dialog manager took the key.
bool PressMnemonic(HWND dialog, wchar_t letter);
// Selects list box row `row` and notifies the dialog (LBN_SELCHANGE).
bool SelectListRow(HWND dialog, int id, int row);
int ListSelection(HWND list);

// The message of a message box (the texts of its static controls).
std::wstring MessageBoxText(HWND box);

// --- The common dialogs ---

// Types `path` into the file name field of an open-file dialog and posts
// its OK button.
bool AnswerOpenFileDialog(HWND fileDialog, const std::wstring& path);
// Clicks through the folder tree of a folder browser to `path` (a drive
// path such as C:\dir\sub, reached through "My Computer"), then posts OK.
// False when a part of the path is not in the tree.
bool ChooseFolder(HWND browseDialog, const std::wstring& path);

// --- Menus ---

// The menu shown by a popup menu window.
HMENU MenuOfWindow(HWND menuWindow);
// The state (MF_GRAYED, MF_CHECKED, ...) of a menu's item by command id.
UINT MenuItemState(HMENU menu, UINT command);
// Chooses the item with `command` with the keyboard (arrow keys and Enter);
// false when no enabled item has it.
bool ChooseMenuItem(HWND menuWindow, UINT command);
// Closes the menu without a choice.
void DismissMenu(HWND menuWindow);

}  // namespace hostsim
