#include "controls/KeyboardNavigation.h"

#include "controls/MainControls.h"
#include "resources/resource.h"
#include "util/Log.h"

namespace parlix {
namespace {

struct KeyboardState {
  HHOOK hook = nullptr;
  // The release of a key whose press was handled here; it is kept from the
  // window too, or the release of Alt or F10 alone would open the window's
  // system menu.
  UINT swallowRelease = 0;
};
KeyboardState g_keys;

constexpr LPARAM kAltDownBit = 1 << 29;  // context code of WM_SYSKEYDOWN

bool BelongsToMainWindow(HWND window) {
  HWND main = MainWindowHandle();
  return main != nullptr && window != nullptr && (window == main || IsChild(main, window));
}

// While a menu is open its own loop handles the keys (the hook still sees
// them as they leave the queue).
bool InMenuMode() {
  GUITHREADINFO info = {};
  info.cbSize = sizeof(info);
  if (!GetGUIThreadInfo(GetCurrentThreadId(), &info)) return false;
  return (info.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE | GUI_SYSTEMMENUMODE)) != 0;
}

bool IsPushButton(HWND window) {
  wchar_t name[16] = {};
  if (GetClassNameW(window, name, 16) == 0 || lstrcmpiW(name, L"Button") != 0) return false;
  const LONG type = GetWindowLongW(window, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

// Posted, not sent: a menu or a dialog must not run inside the hook, that is
// inside the host's call that takes the message from the queue.
bool OpenMenuFor(HWND focus, UINT release) {
  PostMessageW(MainWindowHandle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(focus), -1);
  g_keys.swallowRelease = release;
  return true;
}

// Alt+1 to Alt+5 put the row's words in, Alt+0 reads them out: the window
// installs who does it, as the row lives above this file's layer.
AltDigitHandler g_altDigit = nullptr;

bool PredictionRowKey(WPARAM key) {
  const bool done = g_altDigit != nullptr && g_altDigit(static_cast<int>(key - '0'));
  if (done) g_keys.swallowRelease = VK_MENU;
  return done;
}

// Alt+M: the "..." menu from anywhere in the window, also from an edit,
// where Shift+F10 and the menu key open the edit's own menu.
bool OpenParlixMenu() {
  PostMessageW(MainWindowHandle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(MainWindowHandle()),
               -1);
  g_keys.swallowRelease = VK_MENU;
  return true;
}

bool OnKeyDown(const MSG& msg) {
  switch (msg.wParam) {
    case VK_TAB:
      if (KeyHeld(VK_CONTROL)) return false;  // Ctrl+Tab: a tab in the input box
      MoveTabFocus(KeyHeld(VK_SHIFT));
      return true;
    case VK_APPS:
      return OpenMenuFor(msg.hwnd, VK_APPS);
    case VK_F10:
      return KeyHeld(VK_SHIFT) && OpenMenuFor(msg.hwnd, VK_F10);
    case VK_RETURN:
      if (!IsPushButton(msg.hwnd)) return false;
      PostMessageW(msg.hwnd, BM_CLICK, 0, 0);
      return true;
    default:
      return false;
  }
}

bool OnSysKeyDown(const MSG& msg) {
  if (msg.wParam == VK_F10 && KeyHeld(VK_SHIFT)) return OpenMenuFor(msg.hwnd, VK_F10);
  if ((msg.lParam & kAltDownBit) == 0 || KeyHeld(VK_CONTROL)) return false;
  if (msg.wParam == 'M') return OpenParlixMenu();
  if (msg.wParam >= '0' && msg.wParam <= '5') return PredictionRowKey(msg.wParam);
  if (msg.wParam != 'V') return false;
  HWND combo = MainWindowControl(IDC_VOICE_COMBO);
  if (combo == nullptr || !IsWindowEnabled(combo)) return false;
  SetFocus(combo);
  g_keys.swallowRelease = VK_MENU;
  return true;
}

bool OnKeyUp(const MSG& msg) {
  if (g_keys.swallowRelease == 0 || msg.wParam != g_keys.swallowRelease) return false;
  g_keys.swallowRelease = 0;
  return true;
}

// The child of `main` that is or holds `window`.
HWND ChildOf(HWND main, HWND window) {
  while (window != nullptr && GetParent(window) != main) window = GetParent(window);
  return window;
}

// True when the step from `focus` to `next` goes round the window's end:
// forwards to a control that does not come after it, backwards to one that
// does not come before it (the creation order is the order of the children).
bool StepsRound(HWND main, HWND focus, HWND next, bool backwards) {
  HWND from = ChildOf(main, focus);
  HWND to = ChildOf(main, next);
  if (from == nullptr || to == nullptr || from == to) return true;
  for (HWND w = GetWindow(from, GW_HWNDNEXT); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w == to) return backwards;  // `to` comes after `from`
  }
  return !backwards;
}

// Embedded, the window is one stop of the host window's tab order: the host's
// next (or previous) tab stop after the button that holds it, as a dialog
// would step. Null for the free-standing window, which goes round, and when
// the host has no other stop.
HWND HostTabStop(HWND main, bool backwards) {
  HWND holder = GetParent(main);
  if (holder == nullptr || (GetWindowLongW(main, GWL_STYLE) & WS_CHILD) == 0) return nullptr;
  HWND root = GetAncestor(main, GA_ROOT);
  if (root == nullptr || root == main || !IsChild(root, holder)) return nullptr;
  HWND stop = GetNextDlgTabItem(root, holder, backwards ? TRUE : FALSE);
  if (stop == nullptr || stop == holder || BelongsToMainWindow(stop) || IsChild(stop, main)) {
    return nullptr;
  }
  return stop;
}

// True when the key was handled here and must not reach the window.
bool HandleKey(const MSG& msg) {
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
      break;
    default:
      return false;
  }
  if (!BelongsToMainWindow(msg.hwnd) || InMenuMode()) return false;
  if (msg.message == WM_KEYDOWN) return OnKeyDown(msg);
  if (msg.message == WM_SYSKEYDOWN) return OnSysKeyDown(msg);
  return OnKeyUp(msg);
}

LRESULT CALLBACK GetMessageHook(int code, WPARAM removal, LPARAM lParam) {
  if (code == HC_ACTION && removal == PM_REMOVE) {
    auto* msg = reinterpret_cast<MSG*>(lParam);
    try {
      // WM_NULL: the host translates and dispatches a message that does
      // nothing (and makes no character of the key).
      if (HandleKey(*msg)) msg->message = WM_NULL;
    } catch (...) {
      LogMessage("Unexpected error in the keyboard handling\n");
    }
  }
  return CallNextHookEx(g_keys.hook, code, removal, lParam);
}

}  // namespace

bool KeyHeld(int key) { return GetKeyState(key) < 0; }

void StartKeyboardNavigation() {
  if (g_keys.hook != nullptr) return;
  g_keys.hook = SetWindowsHookExW(WH_GETMESSAGE, &GetMessageHook, nullptr, GetCurrentThreadId());
  g_keys.swallowRelease = 0;
}

void StopKeyboardNavigation() {
  if (g_keys.hook != nullptr) UnhookWindowsHookEx(g_keys.hook);
  g_keys = KeyboardState();
}

void KeyMenuClosed() { g_keys.swallowRelease = 0; }

void MoveTabFocus(bool backwards) {
  HWND main = MainWindowHandle();
  if (main == nullptr) return;
  HWND focus = GetFocus();
  if (!BelongsToMainWindow(focus) || focus == main) focus = nullptr;
  HWND next = GetNextDlgTabItem(main, focus, backwards ? TRUE : FALSE);
  if (next == nullptr) return;
  if (focus != nullptr && StepsRound(main, focus, next, backwards)) {
    HWND host = HostTabStop(main, backwards);
    if (host != nullptr) {
      SetFocus(host);
      return;
    }
  }
  SetFocus(next);
  // Focus rectangles are hidden until the keyboard is used, as in a dialog;
  // only the plug-in's window is told, not the host's.
  SendMessageW(main, WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
}

void SetAltDigitHandler(AltDigitHandler handler) { g_altDigit = handler; }

}  // namespace parlix
