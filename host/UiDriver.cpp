/*
 * Acts on this process's windows with the messages that keyboard and controls would produce, reads
 * their texts back and saves their pictures. Keys take one of two paths: TypeText and PressKey
 * send straight to the window procedure, while the queue helpers post MSG records and let
 * HostSimulator::PumpMessages dispatch them. PressKey and the queued presses wrap this in
 * HeldModifiers, because a sent or posted message does not by itself change what GetKeyState
 * reports. Both picture functions redraw first, then copy the pixels through SaveBitmapOf into
 * WriteBmp.
 */
#include "UiDriver.h"

#include "HostSim.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace hostsim {

namespace {

constexpr int kClassNameLength = 256;

bool HasClass(HWND window, const std::wstring& className) {
  wchar_t name[kClassNameLength] = {};
  if (GetClassNameW(window, name, kClassNameLength) == 0) return false;
  return lstrcmpiW(name, className.c_str()) == 0;  // class names ignore case
}

// The id stays 0 for a window that no longer exists, which matches no running process of ours, so
// a stale handle is simply left out.
bool InThisProcess(HWND window) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  return process == GetCurrentProcessId();
}

struct Search {
  std::wstring className;
  std::vector<HWND> found;
};

// TRUE keeps the enumeration going, so all matches are gathered. The context is the Search on the
// stack of FindProcessWindows, which is still alive because the enumeration ends before that
// function returns.
BOOL CALLBACK CollectChild(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<Search*>(context);
  if (InThisProcess(window) && HasClass(window, search->className)) {
    search->found.push_back(window);
  }
  return TRUE;
}

// A window of another process is skipped with its whole subtree. The window itself is tested
// before its descendants, so it comes before them in the result and FindProcessWindow prefers it.
BOOL CALLBACK CollectTopLevel(HWND window, LPARAM context) {
  if (!InThisProcess(window)) return TRUE;
  CollectChild(window, context);
  EnumChildWindows(window, &CollectChild, context);  // all descendants
  return TRUE;
}

// lParam of a key message: repeat count 1, the key's scan code, and for a key
// release the previous-state and transition bits.
LPARAM KeyLParam(UINT virtualKey, bool release) {
  // The scan code goes into bits 16 to 23. For Enter with scan code 0x1C a press gives 0x001C0001
  // and a release 0xC01C0001.
  const UINT scanCode = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
  LPARAM value = 1 | static_cast<LPARAM>((scanCode & 0xFF) << 16);
  if (release) value |= static_cast<LPARAM>(0xC0000000u);
  return value;
}

// Holds modifier keys down in the thread's key state for its lifetime.
class HeldModifiers {
 public:
  // Sets the generic and the left-hand entry of each modifier, since a window may ask for either;
  // 0x80 is the bit for "down". If there are no modifiers or the state cannot be read or set,
  // active_ stays false and the destructor leaves the key state alone.
  explicit HeldModifiers(unsigned modifiers) {
    if (modifiers == kNoModifiers || !GetKeyboardState(saved_)) return;
    BYTE state[256];
    std::copy(saved_, saved_ + 256, state);
    if (modifiers & kShift) state[VK_SHIFT] = state[VK_LSHIFT] = 0x80;
    if (modifiers & kControl) state[VK_CONTROL] = state[VK_LCONTROL] = 0x80;
    if (modifiers & kAlt) state[VK_MENU] = state[VK_LMENU] = 0x80;
    active_ = SetKeyboardState(state) != FALSE;
  }
  ~HeldModifiers() {
    if (active_) SetKeyboardState(saved_);
  }
  // A copy would put the saved state back a second time, at the end of its own life.
  HeldModifiers(const HeldModifiers&) = delete;
  HeldModifiers& operator=(const HeldModifiers&) = delete;

 private:
  BYTE saved_[256] = {};
  bool active_ = false;
};

void SendKey(HWND window, UINT virtualKey, bool release) {
  SendMessageW(window, release ? WM_KEYUP : WM_KEYDOWN, virtualKey, KeyLParam(virtualKey, release));
}

// ReleaseDC needs the window the DC was taken from, so this deleter carries it. A memory DC is
// deleted instead, hence the separate DcDeleter.
struct DcReleaser {
  HWND window;
  void operator()(HDC dc) const { ReleaseDC(window, dc); }
};
struct DcDeleter {
  void operator()(HDC dc) const { DeleteDC(dc); }
};
struct BitmapDeleter {
  void operator()(HBITMAP bitmap) const { DeleteObject(bitmap); }
};
struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};

// Returns false in every case, so a caller can store the reason and leave in one statement; a null
// error drops the text.
bool Fail(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
  return false;
}

bool WriteBmp(const std::wstring& path, int width, int height, const void* bits,
              std::string* error) {
  // BMP rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes and takes (15 + 3) & ~3 =
  // 16. A 24-bit DIB section pads its rows the same way, so the pixels can be written as one
  // block.
  const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
  const DWORD imageBytes = stride * static_cast<DWORD>(height);
  BITMAPFILEHEADER file = {};
  BITMAPINFOHEADER info = {};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof(file) + sizeof(info);
  file.bfSize = file.bfOffBits + imageBytes;
  info.biSize = sizeof(info);
  info.biWidth = width;
  info.biHeight = height;  // bottom-up, as the DIB section holds it
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  info.biSizeImage = imageBytes;
  std::unique_ptr<FILE, FileCloser> out(_wfopen(path.c_str(), L"wb"));
  if (!out) return Fail(error, "cannot create " + ToUtf8(path));
  bool written = fwrite(&file, sizeof(file), 1, out.get()) == 1 &&
                 fwrite(&info, sizeof(info), 1, out.get()) == 1 &&
                 fwrite(bits, 1, imageBytes, out.get()) == imageBytes;
  // release() keeps the deleter from closing the file a second time. fclose stands first so that
  // it runs even after a failed write, and its result counts because buffered data may reach the
  // disk only then.
  written = fclose(out.release()) == 0 && written;
  return written || Fail(error, "cannot write " + ToUtf8(path));
}

}  // namespace

std::vector<HWND> FindProcessWindows(const std::wstring& className) {
  Search search{className, {}};
  EnumWindows(&CollectTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND FindProcessWindow(const std::wstring& className) {
  const std::vector<HWND> found = FindProcessWindows(className);
  return found.empty() ? nullptr : found.front();
}

// EnumWindows does not list message-only windows, so they are walked with FindWindowExW. Passing
// the last window found continues the search behind it, past those that belong to other processes.
HWND FindProcessMessageWindow(const std::wstring& className) {
  HWND window = nullptr;
  while ((window = FindWindowExW(HWND_MESSAGE, window, className.c_str(), nullptr)) != nullptr) {
    if (InThisProcess(window)) return window;
  }
  return nullptr;
}

std::wstring WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  if (length <= 0) return std::wstring();
  // One more character makes room for the closing zero. The length reported beforehand may exceed
  // the real one, so the text is cut to what was copied.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(window, &text[0], length + 1);
  text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
  return text;
}

std::string WindowTextUtf8(HWND window) { return ToUtf8(WindowText(window)); }

std::wstring ControlText(HWND parent, int id) {
  HWND control = GetDlgItem(parent, id);
  return control != nullptr ? WindowText(control) : std::wstring();
}

std::string ControlTextUtf8(HWND parent, int id) { return ToUtf8(ControlText(parent, id)); }

// The third, indeterminate state of a check box counts as not checked.
bool IsChecked(HWND checkBox) {
  return SendMessageW(checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TypeText(HWND window, const std::wstring& text) {
  for (wchar_t character : text) {
    // Control characters have no key of their own here; Enter and the like
    // go through PressKey.
    const SHORT key = character >= 0x20 ? VkKeyScanW(character) : -1;
    // VkKeyScanW returns the key in the low byte and the shift state in the high one; only the key
    // is used. On a US layout 'A' gives 0x0141, so key 0x41 goes down and up, and WM_CHAR carries
    // the capital itself. The test for -1 is needed because its low byte, 0xFF, would pass for a
    // key.
    const UINT virtualKey = key != -1 ? LOBYTE(key) : 0;
    if (virtualKey != 0) SendKey(window, virtualKey, false);
    SendMessageW(window, WM_CHAR, character, KeyLParam(virtualKey, false));
    if (virtualKey != 0) SendKey(window, virtualKey, true);
  }
}

void PressEnter(HWND window) { PressKey(window, VK_RETURN, kNoModifiers, L'\r'); }

// The key state is set before the first message and restored after the last, so handlers see the
// modifiers throughout. Shift and Control also get their own messages, released in reverse order
// around the key; Alt changes the key state only.
void PressKey(HWND window, UINT virtualKey, unsigned modifiers, wchar_t character) {
  HeldModifiers held(modifiers);
  if (modifiers & kShift) SendKey(window, VK_SHIFT, false);
  if (modifiers & kControl) SendKey(window, VK_CONTROL, false);
  SendKey(window, virtualKey, false);
  if (character != 0) SendMessageW(window, WM_CHAR, character, KeyLParam(virtualKey, false));
  SendKey(window, virtualKey, true);
  if (modifiers & kControl) SendKey(window, VK_CONTROL, true);
  if (modifiers & kShift) SendKey(window, VK_SHIFT, true);
}

namespace {

constexpr LPARAM kAltContext = 1 << 29;  // the context code of a key pressed with Alt

// The modifiers' presses in order and the key's (a system key while Alt is
// held, and F10 always, as a keyboard sends it).
std::vector<MSG> KeyPresses(HWND window, UINT virtualKey, unsigned modifiers) {
  std::vector<MSG> down;
  const auto add = [&](UINT message, UINT key, LPARAM context) {
    // Time and position stay 0, as PostAll passes on only the window, message and parameters.
    down.push_back(MSG{window, message, key, KeyLParam(key, false) | context, 0, {0, 0}});
  };
  if (modifiers & kShift) add(WM_KEYDOWN, VK_SHIFT, 0);
  if (modifiers & kControl) add(WM_KEYDOWN, VK_CONTROL, 0);
  if (modifiers & kAlt) add(WM_SYSKEYDOWN, VK_MENU, kAltContext);
  const bool alt = (modifiers & kAlt) != 0;
  // Alt+F gives WM_SYSKEYDOWN for VK_MENU and then for F, both with the context bit. F10 alone is
  // a system key without that bit.
  add(alt || virtualKey == VK_F10 ? WM_SYSKEYDOWN : WM_KEYDOWN, virtualKey,
      alt ? kAltContext : 0);
  return down;
}

// The releases of those presses, in the reverse order.
std::vector<MSG> KeyReleases(HWND window, UINT virtualKey, unsigned modifiers) {
  // Built from the presses, so a change to KeyPresses carries over to the releases.
  const std::vector<MSG> down = KeyPresses(window, virtualKey, modifiers);
  std::vector<MSG> up;
  for (auto press = down.rbegin(); press != down.rend(); ++press) {
    MSG release = *press;
    // Alt is let go after the key, and by then its release is an ordinary one: Alt+F ends with
    // WM_SYSKEYUP for F, then WM_KEYUP for VK_MENU.
    release.message = press->message == WM_SYSKEYDOWN && press->wParam != VK_MENU ? WM_SYSKEYUP
                                                                                   : WM_KEYUP;
    release.lParam = KeyLParam(static_cast<UINT>(press->wParam), true) |
                     (press->lParam & kAltContext);
    up.push_back(release);
  }
  return up;
}

// Posting instead of sending lets the message loop and its hooks see the keys, and lets the loop's
// translation make the characters.
void PostAll(const std::vector<MSG>& messages) {
  for (const MSG& key : messages) PostMessageW(key.hwnd, key.message, key.wParam, key.lParam);
}

}  // namespace

// The held modifiers must outlive PumpMessages, because the posted keys are translated and handled
// only there. Nothing is posted when there is no focus window.
bool PressKeyThroughQueue(UINT virtualKey, unsigned modifiers) {
  HWND focus = GetFocus();
  if (focus == nullptr) return false;
  HeldModifiers held(modifiers);
  PostAll(KeyPresses(focus, virtualKey, modifiers));
  PostAll(KeyReleases(focus, virtualKey, modifiers));
  HostSimulator::PumpMessages(0);
  return true;
}

// The modifiers leave the key state on return, before the caller posts the releases.
// PostKeyReleases needs the same key and modifiers to match these presses.
bool PressKeyDownThroughQueue(UINT virtualKey, unsigned modifiers) {
  HWND focus = GetFocus();
  if (focus == nullptr) return false;
  HeldModifiers held(modifiers);
  PostAll(KeyPresses(focus, virtualKey, modifiers));
  HostSimulator::PumpMessages(0);
  return true;
}

void PostKeyReleases(HWND window, UINT virtualKey, unsigned modifiers) {
  PostAll(KeyReleases(window, virtualKey, modifiers));
}

bool ClickButton(HWND button) {
  // A user can click neither a hidden nor a disabled button.
  if (!IsWindowVisible(button) || !IsWindowEnabled(button)) return false;
  SendMessageW(button, BM_CLICK, 0, 0);
  return true;
}

// If the window has no control with this id, lParam is 0, the form in which menu commands arrive.
void SendCommand(HWND window, int id, WORD notification) {
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, notification),
               reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
}

// CB_SETCURSEL does not notify the parent, so the notification is sent by hand. An index out of
// range returns CB_ERR, and then the parent hears nothing.
bool SelectComboItem(HWND combo, int index) {
  if (SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0) == CB_ERR) return false;
  SendCommand(GetParent(combo), GetDlgCtrlID(combo), CBN_SELCHANGE);
  return true;
}

namespace {

// The texts of a list or combo box's items, through its count, length and
// text messages.
std::vector<std::wstring> ItemTexts(HWND control, UINT countMessage, UINT lengthMessage,
                                    UINT textMessage) {
  std::vector<std::wstring> items;
  // An error result is negative, so the loop does not run and the list is empty.
  const LRESULT count = SendMessageW(control, countMessage, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT length = SendMessageW(control, lengthMessage, static_cast<WPARAM>(i), 0);
    if (length < 0) continue;
    // The length leaves out the closing zero that the control writes, so the buffer gets one more
    // character and is cut back afterwards.
    std::wstring item(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(control, textMessage, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item[0]));
    item.resize(static_cast<size_t>(length));
    items.push_back(item);
  }
  return items;
}

}  // namespace

std::vector<std::wstring> ComboItems(HWND combo) {
  return ItemTexts(combo, CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT);
}

std::vector<std::wstring> ListItems(HWND list) {
  return ItemTexts(list, LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT);
}

// The position is set first because TBM_SETPOS sends no notification and a parent may read the
// slider when WM_HSCROLL arrives. The two thumb messages also carry the position, in 16 bits;
// TB_ENDTRACK carries none.
void DragSlider(HWND slider, int position) {
  SendMessageW(slider, TBM_SETPOS, TRUE, position);
  HWND parent = GetParent(slider);
  const LPARAM from = reinterpret_cast<LPARAM>(slider);
  const WORD thumb = static_cast<WORD>(position);
  SendMessageW(parent, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, thumb), from);
  SendMessageW(parent, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, thumb), from);
  SendMessageW(parent, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), from);
}

namespace {

// Copies `bounds` (in the coordinates of the window's DC: the whole window's
// or the client area's) into a 24-bit BMP file.
bool SaveBitmapOf(HWND window, bool whole, const RECT& bounds, const std::wstring& path,
                  std::string* error) {
  const int width = bounds.right - bounds.left;
  const int height = bounds.bottom - bounds.top;
  if (width <= 0 || height <= 0) return Fail(error, "the window has no area");

  std::unique_ptr<HDC__, DcReleaser> source(whole ? GetWindowDC(window) : GetDC(window),
                                            DcReleaser{window});
  std::unique_ptr<HDC__, DcDeleter> memory(CreateCompatibleDC(source.get()));
  if (!source || !memory) return Fail(error, "no device context");
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  // A positive height makes the rows bottom-up, which must agree with the header that WriteBmp
  // writes, or the picture would be upside down.
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  std::unique_ptr<HBITMAP__, BitmapDeleter> bitmap(
      CreateDIBSection(memory.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || bits == nullptr) return Fail(error, "cannot create a bitmap");
  // A bitmap cannot be deleted while it is selected into a DC, so the previous one is kept and put
  // back before the unique_ptr frees ours.
  HGDIOBJ previous = SelectObject(memory.get(), bitmap.get());
  const BOOL copied = BitBlt(memory.get(), 0, 0, width, height, source.get(), bounds.left,
                             bounds.top, SRCCOPY | CAPTUREBLT);
  // GDI may batch its calls; the flush makes sure the copy is done before WriteBmp reads the
  // pixels directly from memory.
  GdiFlush();
  SelectObject(memory.get(), previous);
  if (!copied) return Fail(error, "BitBlt failed");
  return WriteBmp(path, width, height, bits, error);
}

// RDW_UPDATENOW paints before the call returns, so the copy that follows takes the current content
// and not a pending repaint.
void Redraw(HWND window) {
  RedrawWindow(window, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

}  // namespace

bool SaveWindowBitmap(HWND window, const std::wstring& path, std::string* error,
                      CaptureArea area) {
  if (!IsWindow(window)) return Fail(error, "no such window");
  Redraw(window);
  const bool whole = area == CaptureArea::kWindow;
  RECT bounds = {};
  if (whole) {
    GetWindowRect(window, &bounds);
    // The window's DC starts at its own top left corner, so the screen rectangle is moved there:
    // (100, 50, 500, 350) becomes (0, 0, 400, 300).
    OffsetRect(&bounds, -bounds.left, -bounds.top);
  } else {
    GetClientRect(window, &bounds);
  }
  return SaveBitmapOf(window, whole, bounds, path, error);
}

bool SaveClientRegionBitmap(HWND window, const RECT& region, const std::wstring& path,
                            std::string* error) {
  if (!IsWindow(window)) return Fail(error, "no such window");
  Redraw(window);
  RECT client = {};
  GetClientRect(window, &client);
  RECT bounds = {};
  // Only the overlap is saved: columns 300 to 500 of a client area 400 wide give a picture 100
  // wide. No overlap is a failure, and no file is written.
  if (!IntersectRect(&bounds, &region, &client)) return Fail(error, "the region is not visible");
  return SaveBitmapOf(window, false, bounds, path, error);
}

RECT ChildRect(HWND child) {
  RECT rect = {};
  GetWindowRect(child, &rect);
  // The rectangle is mapped as two points, from the screen (null) to the parent's client area.
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

SIZE ClientSize(HWND window) {
  RECT client = {};
  GetClientRect(window, &client);
  // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
  return SIZE{client.right, client.bottom};
}

}  // namespace hostsim
