// Driving windows the way a user would, for the integration tests and the
// demo: finding a window of a class (within this process only), reading
// control texts, typing into an edit, pressing keys, clicking buttons, moving
// a trackbar, choosing a combo box item, and saving a screenshot.
//
// Thread: the thread that owns the windows (the host's UI thread). Messages
// are sent, not posted, so each helper has taken effect when it returns;
// whatever the window posts to itself runs at the next PumpMessages.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace hostsim {

// The plug-in's windows as a user finds them. Their controls are named by the
// ids of the plug-in's resources/resource.h (IDC_INPUT_BOX, ...).
namespace parlix_ui {
constexpr wchar_t kMainWindowClass[] = L"Vrel_Parlix_ui";
constexpr wchar_t kMessageWindowClass[] = L"Vrel_Parlix_msg";
constexpr int kQuickTextButtonCount = 6;  // IDC_QUICK_TEXT_FIRST and the five after it
}  // namespace parlix_ui

// --- Finding windows (this process only) ---

// Top-level windows of this process of the class, and their descendants
// (an embedded window is a child of a host button), in enumeration order.
std::vector<HWND> FindProcessWindows(const std::wstring& className);
// The first of them, or null.
HWND FindProcessWindow(const std::wstring& className);
// A message-only window (HWND_MESSAGE) of this process of the class, or null.
HWND FindProcessMessageWindow(const std::wstring& className);

// --- Reading ---

std::wstring WindowText(HWND window);
std::string WindowTextUtf8(HWND window);
// The text of the child with control id `id` (empty when there is none).
std::wstring ControlText(HWND parent, int id);
std::string ControlTextUtf8(HWND parent, int id);
bool IsChecked(HWND checkBox);
// A child's rectangle in its parent's client coordinates.
RECT ChildRect(HWND child);
// The width and height of a window's client area.
SIZE ClientSize(HWND window);

// --- Keyboard ---

enum KeyModifiers : unsigned {
  kNoModifiers = 0,
  kShift = 1,
  kControl = 2,
  kAlt = 4,
};

// Types each character into the window as the keyboard would deliver it:
// WM_KEYDOWN (when the layout has a key for it), WM_CHAR, WM_KEYUP.
void TypeText(HWND window, const std::wstring& text);
// WM_KEYDOWN VK_RETURN, WM_CHAR '\r', WM_KEYUP VK_RETURN.
void PressEnter(HWND window);
// WM_KEYDOWN `virtualKey`, WM_CHAR `character` when it is not 0, WM_KEYUP,
// with the modifiers held (the thread's key state says so meanwhile, so
// GetKeyState sees them).
void PressKey(HWND window, UINT virtualKey, unsigned modifiers = kNoModifiers,
              wchar_t character = 0);

// Presses a key as the keyboard delivers it through the thread's queue: the
// presses of the modifiers and of the key (WM_SYSKEYDOWN while Alt is held,
// and for F10), then the releases, are posted to the window with the keyboard focus, and
// the host's message loop (HostSimulator::PumpMessages, which translates and
// dispatches and calls no IsDialogMessage) takes them from the queue, with
// the modifiers held in the thread's key state meanwhile. Whatever a message
// hook does with them happens as with a real keyboard. False when no window
// of this thread has the focus.
bool PressKeyThroughQueue(UINT virtualKey, unsigned modifiers = kNoModifiers);
// The two halves of that, for a key that is let go only later, as a real
// keyboard's key often is once the menu it opened has appeared (the menu's
// own loop then takes the releases): the presses, posted and taken from the
// queue with the modifiers held meanwhile; and the releases, posted to
// `window` (for the next loop that takes messages, the menu's say).
bool PressKeyDownThroughQueue(UINT virtualKey, unsigned modifiers = kNoModifiers);
void PostKeyReleases(HWND window, UINT virtualKey, unsigned modifiers = kNoModifiers);

// --- Mouse-like actions ---

// BM_CLICK: the button is pressed and released, and its parent receives
// BN_CLICKED (check boxes toggle as when clicked). False, and nothing sent,
// for a hidden or disabled button, which a user could not click.
bool ClickButton(HWND button);
// WM_COMMAND for control `id` of `window` with the notification code, from
// the control's handle, as the control itself would send it.
void SendCommand(HWND window, int id, WORD notification = BN_CLICKED);
// Chooses item `index` and notifies the parent with CBN_SELCHANGE.
bool SelectComboItem(HWND combo, int index);
std::vector<std::wstring> ComboItems(HWND combo);
std::vector<std::wstring> ListItems(HWND list);
// Drags the thumb to `position`: TBM_SETPOS, then WM_HSCROLL TB_THUMBTRACK,
// TB_THUMBPOSITION and TB_ENDTRACK to the parent, as a mouse drag ends.
void DragSlider(HWND slider, int position);

// --- Pictures ---

enum class CaptureArea {
  kClient,  // the client area (under Xvfb without a window manager nobody
            // draws a top-level window's frame, which then shows black)
  kWindow,  // the whole window rectangle, frame included
};

// Saves what the window shows as a 24-bit BMP file (bottom-up rows, BGR),
// after redrawing it. ImageMagick's `convert` turns it into a PNG.
bool SaveWindowBitmap(HWND window, const std::wstring& path, std::string* error = nullptr,
                      CaptureArea area = CaptureArea::kClient);
// The same for a part of the client area (client coordinates; what lies
// outside the client area is left out).
bool SaveClientRegionBitmap(HWND window, const RECT& region, const std::wstring& path,
                            std::string* error = nullptr);

}  // namespace hostsim
