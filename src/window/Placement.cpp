#include "window/Placement.h"

#include "controls/Dpi.h"
#include "controls/MainControls.h"
#include "settings/CurrentSettings.h"
#include "util/PathUtil.h"
#include "window/Embedding.h"
#include "window/MainForms.h"
#include "window/MainWindow.h"
#include "window/WindowDpi.h"

#include <cstdint>

namespace parlix {
namespace {

constexpr wchar_t kTitle[] = L"Vrel text-to-speech";
constexpr int kPlacementMargin = 30;
constexpr int kVisiblePart = 49;  // of the stored position, inside the virtual screen
constexpr UINT kWindowPlacementSize = 44;

// Whether the window is one that has a placement of its own.
HWND FreeStandingWindow() { return IsEmbedded() ? nullptr : MainWindowHandle(); }

}  // namespace

void RepairPlacement(Settings& s, UINT dpi) {
  const auto scaled = [dpi](int value) { return ScaleForDpi(value, dpi); };
  // The size a new settings file holds is the default size at 96 DPI, not a
  // size the user chose on this screen.
  if (s.Width == kDefaultWindowWidth && s.Height == kDefaultWindowHeight) {
    s.Width = scaled(kDefaultWindowWidth);
    s.Height = scaled(kDefaultWindowHeight);
  }
  const int vx = GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int vy = GetSystemMetrics(SM_YVIRTUALSCREEN);
  const int vw = GetSystemMetrics(SM_CXVIRTUALSCREEN);
  const int vh = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  if (!(scaled(kMinStoredWindowWidth) <= s.Width && s.Width <= vw)) {
    s.Width = scaled(kDefaultWindowWidth);
  }
  if (!(scaled(kMinStoredWindowHeight) <= s.Height && s.Height <= vh)) {
    s.Height = scaled(kDefaultWindowHeight);
  }
  // In 64-bit arithmetic: a stored coordinate near the int32 limit must not wrap.
  const int64_t visible = scaled(kVisiblePart);
  const int margin = scaled(kPlacementMargin);
  if (!(vx <= s.X && int64_t(s.X) + visible < int64_t(vx) + vw)) s.X = vx + margin;
  if (!(vy <= s.Y && int64_t(s.Y) + visible < int64_t(vy) + vh)) s.Y = vy + margin;
}

void CreateFreeStandingWindow() {
  // No window yet to ask: the screens' DPI.
  const UINT dpi = SystemDpi();
  ChangeSettings([dpi](Settings& settings) { RepairPlacement(settings, dpi); });
  const Settings& s = CurrentSettings();
  HWND window = CreateWindowExW(WS_EX_APPWINDOW | WS_EX_CONTROLPARENT, kMainWindowClass, kTitle,
                                WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, s.X, s.Y, s.Width, s.Height,
                                nullptr, nullptr, GetOwnModule(), nullptr);
  if (window == nullptr) return;
  SetMainWindowHandle(window);
  TakeDpiOf(window);
  // Only the restore rectangle: the window is shown below.
  WINDOWPLACEMENT placement = {};
  placement.length = kWindowPlacementSize;
  placement.rcNormalPosition = {s.X, s.Y, s.X + s.Width, s.Y + s.Height};
  SetWindowPlacement(window, &placement);
  SetWindowIcons(window);
  CreateControls();
  ShowWindow(window, CurrentSettings().Maximized ? SW_SHOWMAXIMIZED : SW_SHOWNOACTIVATE);
  ApplyAlwaysOnTop();
}

void ApplyAlwaysOnTop() {
  HWND window = FreeStandingWindow();
  if (window == nullptr) return;
  SetWindowPos(window, CurrentSettings().AlwaysOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void SaveWindowPlacement() {
  HWND window = FreeStandingWindow();
  if (window == nullptr) return;
  WINDOWPLACEMENT placement = {};
  placement.length = kWindowPlacementSize;
  if (!GetWindowPlacement(window, &placement)) return;
  ChangeSettings([&placement](Settings& s) {
    const RECT& normal = placement.rcNormalPosition;
    s.X = normal.left;
    s.Y = normal.top;
    s.Width = normal.right - normal.left;
    s.Height = normal.bottom - normal.top;
    s.Maximized = placement.showCmd == SW_SHOWMAXIMIZED;
  });
}

}  // namespace parlix
