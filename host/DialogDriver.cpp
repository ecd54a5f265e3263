/*
 * Plays the user of modal dialogs and popup menus from a thread timer which their own message
 * loops dispatch. A DialogScript registers its State under the timer's id; OnTick looks it up,
 * finds the window of the next step and runs the action, and once the steps are used up its ticks
 * only clear away dialogs left open. A step that waits too long makes GiveUp record a problem and
 * skip the rest, so that the blocked opener can return. Clicks and keys that are posted take
 * effect after the action has returned.
 */
#include "DialogDriver.h"

#include "HostSim.h"
#include "UiDriver.h"

#include <commctrl.h>

#include <algorithm>
#include <map>
#include <sstream>

namespace hostsim {

namespace {

constexpr UINT kTickMs = 50;
constexpr int kClassNameLength = 64;
constexpr int kItemTextLength = 520;
constexpr int kFileNameField = 0x47c;     // cmb13: the explorer-style file name box
constexpr int kOldFileNameField = 0x480;  // edt1: the older file dialog's field
constexpr int kFolderTree = 0x3741;       // the folder browser's tree view
constexpr wchar_t kMyComputer[] = L"My Computer";

// Window class names ignore case, hence lstrcmpiW. The buffer holds 63 characters, so a longer
// class name can not match.
bool HasClass(HWND window, const std::wstring& className) {
  wchar_t name[kClassNameLength] = {};
  if (GetClassNameW(window, name, kClassNameLength) == 0) return false;
  return lstrcmpiW(name, className.c_str()) == 0;
}

struct WindowQuery {
  std::wstring title;
  std::wstring className;
  HWND found = nullptr;
};

BOOL CALLBACK MatchThreadWindow(HWND window, LPARAM context) {
  auto* query = reinterpret_cast<WindowQuery*>(context);
  // A dialog is disabled while a modal dialog it owns is open, so an outer dialog does not match
  // until the inner one has closed.
  if (!IsWindowVisible(window) || !IsWindowEnabled(window)) return TRUE;
  if (!HasClass(window, query->className)) return TRUE;
  if (!query->title.empty() && WindowText(window) != query->title) return TRUE;
  query->found = window;
  return FALSE;
}

BOOL CALLBACK CancelThreadWindow(HWND window, LPARAM) {
  // A disabled dialog is passed over here; once it is enabled again, CancelLeftOver gets it on a
  // later tick unless it was open before the script.
  if (HasClass(window, kDialogClass) && IsWindowEnabled(window)) {
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  }
  return TRUE;
}

// The first child of `window` (at any depth) of a class, or null.
HWND FindDescendant(HWND window, const wchar_t* className) {
  // Handing the last child back yields its next sibling. A child's whole subtree is searched
  // before that sibling.
  for (HWND child = FindWindowExW(window, nullptr, nullptr, nullptr); child != nullptr;
       child = FindWindowExW(window, child, nullptr, nullptr)) {
    if (HasClass(child, className)) return child;
    if (HWND deeper = FindDescendant(child, className)) return deeper;
  }
  return nullptr;
}

std::wstring TreeItemText(HWND tree, HTREEITEM item) {
  // Starts out empty, so a failed request gives an empty string. The control writes through the
  // pointer, which only works within one process.
  wchar_t text[kItemTextLength] = {};
  TVITEMW request = {};
  request.mask = TVIF_TEXT;
  request.hItem = item;
  request.pszText = text;
  request.cchTextMax = kItemTextLength;
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&request));
  return text;
}

// Opens `parent` as a click on its button would, then finds the child that
// `matches`.
HTREEITEM ExpandAndFind(HWND tree, HTREEITEM parent,
                        const std::function<bool(const std::wstring&)>& matches) {
  // A folder tree may add the children only when their parent opens, so this has to come before
  // the first TVGN_CHILD.
  SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent));
  auto next = [tree](HTREEITEM item, UINT how) {
    return reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
  };
  for (HTREEITEM child = next(parent, TVGN_CHILD); child != nullptr;
       child = next(child, TVGN_NEXT)) {
    if (matches(TreeItemText(tree, child))) return child;
  }
  return nullptr;
}

std::vector<std::wstring> SplitPath(const std::wstring& path) {
  std::vector<std::wstring> parts;
  std::wstring part;
  for (wchar_t c : path) {
    if (c == L'\\' || c == L'/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

void PostKey(HWND window, UINT key) {
  PostMessageW(window, WM_KEYDOWN, key, 1);
  // The low 1 is the repeat count; the two top bits say that the key was down before and is now
  // released.
  PostMessageW(window, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
}

}  // namespace

// ---- DialogScript -----------------------------------------------------------

struct DialogScript::State {
  std::vector<DialogStep> steps;
  // Index of the step waited for; equal to steps.size() once all have run or the script gave up.
  size_t next = 0;
  DWORD giveUpMs = 0;
  // Set again after each action, which makes giveUpMs a limit for one step.
  DWORD waitingSince = 0;
  UINT_PTR timer = 0;
  std::vector<std::string> problems;
  bool running = false;          // an action runs (a nested loop may tick meanwhile)
  std::vector<HWND> openBefore;  // dialogs of an outer script, left alone
};

namespace {

// A timer procedure gets no context pointer, only the timer's id, so this map leads back to the
// State. It does not own the States, and it has no lock: scripts belong on one thread.
std::map<UINT_PTR, DialogScript::State*>& Scripts() {
  static std::map<UINT_PTR, DialogScript::State*> scripts;
  return scripts;
}

void GiveUp(DialogScript::State& state) {
  const DialogStep& step = state.steps[state.next];
  state.problems.push_back("step " + std::to_string(state.next + 1) + ": no window \"" +
                           ToUtf8(step.title) + "\" of class " + ToUtf8(step.className) + " came");
  // Ends the waiting, so later ticks go to CancelLeftOver; the recorded problem keeps Finished
  // false. The message above has to be built first, while `next` still names the step.
  state.next = state.steps.size();
  EndMenu();
  EnumThreadWindows(GetCurrentThreadId(), &CancelThreadWindow, 0);
}

BOOL CALLBACK CollectDialog(HWND window, LPARAM context) {
  // Takes hidden and disabled dialogs too: the outer dialog of a nested script may be disabled
  // when openBefore is filled.
  if (HasClass(window, kDialogClass)) {
    reinterpret_cast<std::vector<HWND>*>(context)->push_back(window);
  }
  return TRUE;
}

// Every step has run, so a dialog still open would keep the caller waiting
// for ever: it is reported and cancelled.
void CancelLeftOver(DialogScript::State& state) {
  std::vector<HWND> open;
  EnumThreadWindows(GetCurrentThreadId(), &CollectDialog, reinterpret_cast<LPARAM>(&open));
  const std::vector<HWND>& before = state.openBefore;
  for (HWND window : open) {
    if (!IsWindowVisible(window) || !IsWindowEnabled(window)) continue;
    if (std::find(before.begin(), before.end(), window) != before.end()) continue;
    state.problems.push_back("a dialog \"" + ToUtf8(WindowText(window)) +
                             "\" was still open after the last step");
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  }
}

void CALLBACK OnTick(HWND, UINT, UINT_PTR timer, DWORD) {
  auto found = Scripts().find(timer);
  // A timer message already queued can still arrive after the script is destroyed; its id is no
  // longer in the map then.
  if (found == Scripts().end()) return;
  DialogScript::State& state = *found->second;
  if (state.running) return;
  if (state.next >= state.steps.size()) {
    CancelLeftOver(state);
    return;
  }
  const DialogStep& step = state.steps[state.next];
  HWND window = FindThreadWindow(step.title, step.className);
  // A window that is not ready counts as not there, so the same time limit applies to it.
  if (window != nullptr && step.ready && !step.ready(window)) window = nullptr;
  if (window == nullptr) {
    if (GetTickCount() - state.waitingSince > state.giveUpMs) GiveUp(state);
    return;
  }
  // Moved on before the action runs, so a step is never repeated. `running` keeps ticks from a
  // nested loop inside the action from starting the following step.
  ++state.next;
  state.running = true;
  step.act(window);
  state.running = false;
  // Counted from the end of the action, so a slow action does not use up the next step's time.
  state.waitingSince = GetTickCount();
}

}  // namespace

DialogStep MenuStep(std::function<void(HWND menuWindow)> act) {
  // The empty title matches any caption; the menu class alone identifies the window.
  return DialogStep{std::wstring(), std::move(act), kMenuClass, {}};
}

DialogScript::DialogScript(std::vector<DialogStep> steps, DWORD giveUpMs)
    : state_(std::make_unique<State>()) {
  state_->steps = std::move(steps);
  state_->giveUpMs = giveUpMs;
  state_->waitingSince = GetTickCount();
  // Taken before the timer starts, so the dialogs that are open now are known before
  // CancelLeftOver can run.
  EnumThreadWindows(GetCurrentThreadId(), &CollectDialog,
                    reinterpret_cast<LPARAM>(&state_->openBefore));
  // Without a window the system picks the id, and whichever message loop this thread is running
  // dispatches the timer, a modal one included.
  state_->timer = SetTimer(nullptr, 0, kTickMs, &OnTick);
  Scripts()[state_->timer] = state_.get();
}

DialogScript::~DialogScript() {
  KillTimer(nullptr, state_->timer);
  Scripts().erase(state_->timer);
}

bool DialogScript::Finished() const {
  // Both tests are needed: GiveUp also moves `next` to the end, and a left-over dialog is a
  // problem though all steps ran.
  return state_->problems.empty() && state_->next == state_->steps.size();
}

std::string DialogScript::Problems() const {
  std::ostringstream out;
  for (const std::string& problem : state_->problems) out << problem << "\n";
  // Covers an opener that came back before the script gave up: with `next` 1 of 3 steps it reports
  // step 2 of 3.
  if (state_->problems.empty() && state_->next < state_->steps.size()) {
    out << "step " << state_->next + 1 << " of " << state_->steps.size() << " did not run\n";
  }
  return out.str();
}

HWND FindThreadWindow(const std::wstring& title, const std::wstring& className) {
  WindowQuery query{title, className, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), &MatchThreadWindow, reinterpret_cast<LPARAM>(&query));
  return query.found;
}

// ---- Dialogs ----------------------------------------------------------------

void SetItemText(HWND dialog, int id, const std::wstring& text) {
  SendMessageW(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

bool PostClick(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  if (button == nullptr || !IsWindowVisible(button) || !IsWindowEnabled(button)) return false;
  return PostMessageW(button, BM_CLICK, 0, 0) != FALSE;
}

bool PressMnemonic(HWND dialog, wchar_t letter) {
  // Bit 29 is the context code of a key message and means that Alt was held down.
  constexpr LPARAM kAltContext = 1 << 29;
  HWND focus = GetFocus();
  MSG key = {focus != nullptr ? focus : dialog, WM_SYSCHAR, letter, 1 | kAltContext, 0, {0, 0}};
  return IsDialogMessageW(dialog, &key) != FALSE;
}

bool SetChecked(HWND dialog, int id, bool checked) {
  HWND box = GetDlgItem(dialog, id);
  if (box == nullptr || !IsWindowEnabled(box)) return false;
  const bool isChecked = SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
  // A click, unlike BM_SETCHECK, also notifies the dialog, so its handler runs as it does for a
  // user.
  if (isChecked != checked) SendMessageW(box, BM_CLICK, 0, 0);
  return true;
}

bool SelectListRow(HWND dialog, int id, int row) {
  HWND list = GetDlgItem(dialog, id);
  if (list == nullptr || !IsWindowEnabled(list)) return false;
  // Row -1 clears the selection but makes the list box answer LB_ERR, so it returns false as well.
  if (SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0) == LB_ERR) return false;
  // LB_SETCURSEL sends no notification itself, so the dialog would not learn of the new row
  // without this.
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
  return true;
}

// LB_ERR, which is -1, when no row is selected.
int ListSelection(HWND list) { return static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0)); }

std::wstring MessageBoxText(HWND box) {
  std::wstring text;
  for (HWND child = FindWindowExW(box, nullptr, L"Static", nullptr); child != nullptr;
       child = FindWindowExW(box, child, L"Static", nullptr)) {
    const std::wstring part = WindowText(child);
    // The icon of a message box is a static control too, but has no text to add.
    if (part.empty()) continue;
    if (!text.empty()) text += L"\n";
    text += part;
  }
  return text;
}

// ---- Common dialogs ---------------------------------------------------------

bool AnswerOpenFileDialog(HWND fileDialog, const std::wstring& path) {
  // In the explorer style this control is a combo box with the edit field nested inside it, hence
  // the search below it; the older dialog has the edit field directly.
  HWND field = GetDlgItem(fileDialog, kFileNameField);
  HWND edit =
      field != nullptr ? FindDescendant(field, L"Edit") : GetDlgItem(fileDialog, kOldFileNameField);
  if (edit == nullptr) return false;
  SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
  return PostClick(fileDialog, IDOK);
}

bool ChooseFolder(HWND browseDialog, const std::wstring& path) {
  HWND tree = GetDlgItem(browseDialog, kFolderTree);
  if (tree == nullptr) return false;
  const std::vector<std::wstring> parts = SplitPath(path);
  if (parts.empty()) return false;
  HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  if (item == nullptr) return false;
  item = ExpandAndFind(tree, item, [](const std::wstring& text) { return text == kMyComputer; });
  // A drive shows as "label (C:)".
  const std::wstring drive = L"(" + parts[0] + L")";
  if (item != nullptr) {
    item = ExpandAndFind(tree, item, [&](const std::wstring& text) {
      // Compares the end of the text: in "label (C:)" the 4 characters from offset 6 are matched
      // with "(C:)". The length test comes first because the offset would wrap for a shorter text.
      return text.size() >= drive.size() &&
             lstrcmpiW(text.c_str() + text.size() - drive.size(), drive.c_str()) == 0;
    });
  }
  for (size_t i = 1; i < parts.size() && item != nullptr; ++i) {
    item = ExpandAndFind(tree, item, [&](const std::wstring& text) {
      return lstrcmpiW(text.c_str(), parts[i].c_str()) == 0;
    });
  }
  if (item == nullptr) return false;
  // Sent, not posted, so the folder is selected before the posted OK is handled.
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  return PostClick(browseDialog, IDOK);
}

// ---- Menus ------------------------------------------------------------------

HMENU MenuOfWindow(HWND menuWindow) {
  return reinterpret_cast<HMENU>(SendMessageW(menuWindow, MN_GETHMENU, 0, 0));
}

// An unknown command gives -1, in which every flag appears set, so compare with that before
// testing single flags.
UINT MenuItemState(HMENU menu, UINT command) { return GetMenuState(menu, command, MF_BYCOMMAND); }

bool ChooseMenuItem(HWND menuWindow, UINT command) {
  HMENU menu = MenuOfWindow(menuWindow);
  const int count = GetMenuItemCount(menu);
  int downs = 0;
  for (int i = 0; i < count; ++i) {
    const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    // The arrow keys jump over separators but stop on grayed items, so only separators are left
    // out of the count. In a menu of A, separator, B, choosing B takes two Downs.
    if (state & MF_SEPARATOR) continue;
    ++downs;
    if (GetMenuItemID(menu, i) != command) continue;
    if (state & (MF_GRAYED | MF_DISABLED)) return false;
    // Assumes that no item is highlighted yet, so the first Down lands on the first item. The
    // menu's loop handles the keys after this function has returned.
    for (int d = 0; d < downs; ++d) PostKey(menuWindow, VK_DOWN);
    PostKey(menuWindow, VK_RETURN);
    return true;
  }
  return false;
}

// EndMenu closes the calling thread's active menu, so the window is not needed.
void DismissMenu(HWND) { EndMenu(); }

}  // namespace hostsim
