/*
 * Keeps one top-level window with numbered push buttons and remembers where each button stood.
 * Window() creates the window on demand and CreateButton() goes through it, so no separate setup
 * call is needed. Live handles are in buttons_, while places_ outlives both buttons and window,
 * which lets a button come back at its old position. A click arrives in WindowProc as WM_COMMAND,
 * is checked against buttons_ and goes on to onClick_.
 */
#include "HostWindow.h"

#include <algorithm>
#include <string>

namespace hostsim {

namespace {

constexpr wchar_t kClassName[] = L"ParlixHostSim_Window";
constexpr wchar_t kTitle[] = L"Vrel (host simulator)";
constexpr int kMargin = 8;
constexpr int kInitialClientWidth = 480;
constexpr int kInitialClientHeight = 360;
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
// Tab stops, as a softphone's buttons are: the keyboard can leave an embedded
// window for them.
constexpr DWORD kButtonStyle =
    WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | BS_PUSHBUTTON;

bool RegisterHostClass(WNDPROC proc) {
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = proc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kClassName;
  // The class stays registered after a window is destroyed, so creating a second window finds it
  // already there, which counts as success.
  return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

HostWindow::HostWindow(std::function<void(int)> onClick) : onClick_(std::move(onClick)) {}

HostWindow::~HostWindow() { Close(); }

// DestroyWindow sends WM_NCDESTROY before it returns, and WindowProc then clears the same members.
// Clearing them here as well covers a handle that was already dead. places_ is kept on purpose.
void HostWindow::Close() {
  if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
  window_ = nullptr;
  buttons_.clear();
}

HWND HostWindow::Window() {
  if (window_ != nullptr && IsWindow(window_)) return window_;
  window_ = nullptr;
  buttons_.clear();
  if (!RegisterHostClass(&HostWindow::WindowProc)) return nullptr;
  // The constants give the client area. The adjusted rectangle has a negative left and top, so the
  // outer size is taken as differences.
  RECT frame = {0, 0, kInitialClientWidth, kInitialClientHeight};
  AdjustWindowRectEx(&frame, kWindowStyle, FALSE, 0);
  window_ = CreateWindowExW(0, kClassName, kTitle, kWindowStyle, 40, 40, frame.right - frame.left,
                            frame.bottom - frame.top, nullptr, nullptr, GetModuleHandleW(nullptr),
                            this);
  if (window_ == nullptr) return nullptr;
  ShowWindow(window_, SW_SHOWNOACTIVATE);
  UpdateWindow(window_);
  return window_;
}

// A known number keeps its position but takes the new size. Otherwise the button goes below the
// lowest remembered place, including places of destroyed buttons, so those can return without
// overlap. With no places y is 0 + 8 = 8; after a button 40 high there, the next gets y = 48 + 8 =
// 56.
ButtonPlace HostWindow::PlaceFor(int number, int width, int height) const {
  auto known = places_.find(number);
  if (known != places_.end()) return ButtonPlace{known->second.x, known->second.y, width, height};
  int bottom = 0;
  for (const auto& entry : places_) {
    bottom = std::max(bottom, entry.second.y + entry.second.height);
  }
  return ButtonPlace{kMargin, bottom + kMargin, width, height};
}

HWND HostWindow::CreateButton(int number, const ButtonPlace& place) {
  if (number < 1 || Button(number) != nullptr) return nullptr;
  HWND parent = Window();
  if (parent == nullptr) return nullptr;
  const std::wstring caption = L"Button " + std::to_wstring(number);
  HWND button = CreateWindowExW(0, L"BUTTON", caption.c_str(), kButtonStyle, place.x, place.y,
                                place.width, place.height, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(number)),
                                GetModuleHandleW(nullptr), nullptr);
  if (button == nullptr) return nullptr;
  buttons_[number] = button;
  places_[number] = place;
  GrowToFit(place);
  return button;
}

// The handle has to be looked up before the entry is erased, because Button() searches the same
// map.
bool HostWindow::DestroyButton(int number) {
  HWND button = Button(number);
  buttons_.erase(number);
  return button != nullptr && DestroyWindow(button) != FALSE;
}

bool HostWindow::ResizeButton(int number, int width, int height) {
  HWND button = Button(number);
  if (button == nullptr) return false;
  // The entry exists for a live button, since CreateButton writes both maps together. Changing it
  // through the reference also lets PlaceFor stack later buttons below the new height.
  ButtonPlace& place = places_[number];
  place.width = width;
  place.height = height;
  GrowToFit(place);
  return SetWindowPos(button, nullptr, 0, 0, width, height,
                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE) != FALSE;
}

HWND HostWindow::Button(int number) const {
  auto found = buttons_.find(number);
  if (found == buttons_.end() || !IsWindow(found->second)) return nullptr;
  return found->second;
}

// Only enlarges, never shrinks. With a client area of 480 by 360, a button at x = 8 and 500 wide
// needs 8 + 500 + 8 = 516, so the width becomes 516 and a sufficient height stays 360.
void HostWindow::GrowToFit(const ButtonPlace& place) {
  RECT client = {};
  GetClientRect(window_, &client);
  const int width = std::max<int>(client.right, place.x + place.width + kMargin);
  const int height = std::max<int>(client.bottom, place.y + place.height + kMargin);
  if (width == client.right && height == client.bottom) return;
  RECT frame = {0, 0, width, height};
  AdjustWindowRectEx(&frame, kWindowStyle, FALSE, 0);
  SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK HostWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  // Null for messages that come before WM_NCCREATE, hence the checks below.
  auto* self = reinterpret_cast<HostWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_COMMAND:
      // Comparing the handle as well as the id ignores a WM_COMMAND from a control that merely
      // shares a button's number.
      if (self != nullptr && HIWORD(wParam) == BN_CLICKED && lParam != 0 &&
          self->Button(LOWORD(wParam)) == reinterpret_cast<HWND>(lParam)) {
        self->onClick_(LOWORD(wParam));
        return 0;
      }
      break;
    case WM_CLOSE:
      return 0;  // the softphone's window stays until the simulator ends
    case WM_NCDESTROY:
      if (self != nullptr && self->window_ == window) {
        self->window_ = nullptr;
        self->buttons_.clear();
      }
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace hostsim
