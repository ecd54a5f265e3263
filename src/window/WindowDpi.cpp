#include "window/WindowDpi.h"

#include "controls/Dpi.h"
#include "controls/MainControls.h"
#include "util/Owners.h"
#include "window/MainForms.h"
#include "window/MainWindow.h"

#include <commctrl.h>

#include <utility>

namespace parlix {
namespace {

struct WindowDpiState {
  // The DPI the window is laid out for.
  UINT dpi = kBaseDpi;
  // The system message font at `fontDpi`; made with the first window and
  // kept until it goes. A new DPI brings a new one.
  FontPtr font;
  UINT fontDpi = 0;
};
WindowDpiState g_dpi;

// The system's message font at `dpi`. The system gives it at its own DPI,
// which a window on another screen (or a host that does not scale) may not
// share.
FontPtr MakeMessageFont(UINT dpi) {
  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = 504;  // the size without iPaddedBorderWidth, accepted everywhere
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) {
    return FontPtr();
  }
  LOGFONTW font = metrics.lfMessageFont;
  const UINT system = SystemDpi();
  if (dpi != system) {
    font.lfHeight = MulDiv(font.lfHeight, static_cast<int>(dpi), static_cast<int>(system));
  }
  return FontPtr(CreateFontIndirectW(&font));
}

struct FontChange {
  HFONT font;
};

BOOL CALLBACK SetChildFont(HWND child, LPARAM change) {
  SendMessageW(child, WM_SETFONT,
               reinterpret_cast<WPARAM>(reinterpret_cast<FontChange*>(change)->font), TRUE);
  return TRUE;
}

}  // namespace

UINT MainWindowDpi() { return g_dpi.dpi; }

int ScaledForWindow(int value) { return ScaleForDpi(value, g_dpi.dpi); }

void TakeDpiOf(HWND window) {
  g_dpi.dpi = WindowDpi(window);
  if (g_dpi.font && g_dpi.fontDpi == g_dpi.dpi) return;
  g_dpi.font = MakeMessageFont(g_dpi.dpi);
  g_dpi.fontDpi = g_dpi.dpi;
}

HFONT MainWindowFont() { return g_dpi.font.get(); }

void ReleaseMainWindowFont() {
  g_dpi.font.reset();
  g_dpi.fontDpi = 0;
}

void ApplyDpi(UINT dpi) {
  HWND window = MainWindowHandle();
  if (window == nullptr || dpi == g_dpi.dpi) return;
  g_dpi.dpi = dpi;
  FontPtr font = MakeMessageFont(dpi);
  if (font) {
    // The controls let go of the old font before it is deleted.
    FontChange change{font.get()};
    EnumChildWindows(window, &SetChildFont, reinterpret_cast<LPARAM>(&change));
    g_dpi.font = std::move(font);
    g_dpi.fontDpi = dpi;
  }
  if (HWND tooltip = QuickTextTooltip()) {
    SendMessageW(tooltip, TTM_SETMAXTIPWIDTH, 0, ScaledForWindow(kTooltipWidth));
  }
  LayoutMainWindow();
}

// The new font and layout, then the size the system suggests.
void OnDpiChanged(HWND window, UINT dpi, const RECT* suggested) {
  if (window != MainWindowHandle()) return;
  ApplyDpi(dpi);  // first, so that the new size meets the new minimum size
  if (suggested != nullptr) {
    SetWindowPos(window, nullptr, suggested->left, suggested->top,
                 suggested->right - suggested->left, suggested->bottom - suggested->top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

}  // namespace parlix
