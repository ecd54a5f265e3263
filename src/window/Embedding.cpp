#include "window/Embedding.h"

#include "controls/Dpi.h"
#include "controls/MainControls.h"
#include "conversation/StatusLines.h"
#include "hostapi/HostMethods.h"
#include "settings/CurrentSettings.h"
#include "util/Log.h"
#include "util/PathUtil.h"
#include "window/MainForms.h"
#include "window/MainWindow.h"
#include "window/WindowDpi.h"

namespace parlix {
namespace {

struct EmbeddingState {
  // The host button holding the embedded window; null for a free-standing one.
  HWND parent = nullptr;
  // A failed embedding was reported; later failures stay silent until one
  // succeeds.
  bool failed = false;
};
EmbeddingState g_embedding;

// A button handle counts only when it names a live window of this thread:
// the plug-in's window becomes its child, and a parent on another thread
// that does not answer messages would block the host's UI thread.
HWND FindHostButton() {
  HWND button = nullptr;
  if (HostGetButtonWindow(CurrentSettings().EmbedButtonId, button) != kHostOk) return nullptr;
  if (button == nullptr || GetWindowThreadProcessId(button, nullptr) != GetCurrentThreadId()) {
    return nullptr;
  }
  return button;
}

void ReportEmbeddingFailure() {
  if (g_embedding.failed) return;
  LogMessage(
      "Cannot get window of button %d for embedding (button exists? Lua GetButtonHandle "
      "available?)\n",
      static_cast<int>(CurrentSettings().EmbedButtonId));
  SetStatusText(L"Cannot embed window in button - check button ID");
  g_embedding.failed = true;
}

}  // namespace

void CreateEmbeddedWindow() {
  HWND button = FindHostButton();
  if (button == nullptr) {
    ReportEmbeddingFailure();
    return;
  }
  g_embedding.failed = false;
  RECT area;
  GetClientRect(button, &area);
  g_embedding.parent = button;
  HWND window = CreateWindowExW(WS_EX_CONTROLPARENT, kMainWindowClass, L"",
                                WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                                area.right - area.left, area.bottom - area.top, button, nullptr,
                                GetOwnModule(), nullptr);
  if (window == nullptr) {
    g_embedding.parent = nullptr;
    return;
  }
  SetMainWindowHandle(window);
  TakeDpiOf(window);
  CreateControls();
  ShowWindow(window, SW_SHOW);
  BringWindowToTop(window);
}

void CheckEmbeddedWindow() {
  if (CurrentSettings().EmbedButtonId < 1) return;
  HWND window = MainWindowHandle();
  if (window == nullptr || !IsWindow(window)) {
    ClearMainWindowHandles();
    CreateMainWindow();
    return;
  }
  RECT button = {};
  RECT own = {};
  if (!GetClientRect(g_embedding.parent, &button) || !GetClientRect(window, &own)) return;
  const int width = button.right - button.left;
  const int height = button.bottom - button.top;
  // The host's window may have moved to a screen of another DPI.
  ApplyDpi(WindowDpi(window));
  if (width == own.right - own.left && height == own.bottom - own.top) return;
  MoveWindow(window, 0, 0, width, height, TRUE);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

bool IsEmbedded() { return g_embedding.parent != nullptr; }

void LeaveHostButton() { g_embedding.parent = nullptr; }

void ReportEmbeddingFailureAgain() { g_embedding.failed = false; }

}  // namespace parlix
