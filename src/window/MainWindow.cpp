/*
 * Runs the main window from class registration to destruction and routes its messages to the
 * commands, placement, DPI and layout code. CreateMainWindow picks the free-standing or the
 * embedded form from EmbedButtonId, and both end up in the same window procedure. The shared
 * window handle ties the parts together: OnDestroy clears it whoever destroyed the window, and a
 * null handle is what allows a new window to be made. The class must be registered before a window
 * is created and can be unregistered only after the window is gone.
 */
#include "window/MainWindow.h"

#include "controls/AccessibleNames.h"
#include "controls/Dpi.h"
#include "controls/KeyboardNavigation.h"
#include "controls/MainLayout.h"
#include "entry/VoiceSelector.h"
#include "resources/resource.h"
#include "settings/CurrentSettings.h"
#include "typing/PredictionRow.h"
#include "speech/SpeechLibrary.h"
#include "util/Log.h"
#include "util/PathUtil.h"
#include "util/RunningPlugin.h"
#include "util/text/TextUtil.h"
#include "window/Commands.h"
#include "window/Embedding.h"
#include "window/MainForms.h"
#include "window/Placement.h"
#include "window/WindowDpi.h"

#include "ParlixVersion.h"

// Messages that older headers lack: a window moved to a screen of another
// DPI, and (Windows 10 1703 and later) a child window after its parent did.
#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif
#ifndef WM_DPICHANGED_AFTERPARENT
#define WM_DPICHANGED_AFTERPARENT 0x02E3
#endif

namespace parlix {
namespace {

// True only while DestroyMainWindow destroys the window, so that WM_DESTROY
// can tell the plug-in's own destruction from the host's.
bool g_destroying = false;

// Sizes at 96 DPI; at 144 DPI the smallest window is 450 by 375 pixels.
constexpr int kMinTrackWidth = 300;
constexpr int kMinTrackHeight = 250;

// SW_SHOWNA shows a button without activating it, so a layout does not disturb the focus.
void ShowQuickTextRow(bool shown) {
  for (size_t i = 0; i < QuickTextCount; ++i) {
    HWND button = MainWindowControl(IDC_QUICK_TEXT_FIRST + static_cast<int>(i));
    if (button != nullptr) ShowWindow(button, shown ? SW_SHOWNA : SW_HIDE);
  }
}

// WM_DESTROY reaches the parent while its children still exist, so navigation and accessible names
// are released before the handles are forgotten. Nothing is recreated here: the next tick of
// CheckEmbeddedWindow finds the handle null and makes the window again.
void OnDestroy(HWND window) {
  if (window != MainWindowHandle()) return;
  StopKeyboardNavigation();
  ReleaseAccessibleNames();
  ClearMainWindowHandles();  // the controls went with their parent
  if (!g_destroying) {
    LogMessage("Window destroyed together with parent button, will be recreated\n");
  }
}

// Windows sends this already during CreateWindowExW, before the handle is stored, so the DPI is
// then asked of the window itself. Later the layout's DPI counts, which OnDpiChanged updates
// before it resizes the window.
void OnGetMinMaxInfo(HWND window, MINMAXINFO* info) {
  const UINT dpi = window == MainWindowHandle() ? MainWindowDpi() : WindowDpi(window);
  info->ptMinTrackSize = {ScaleForDpi(kMinTrackWidth, dpi), ScaleForDpi(kMinTrackHeight, dpi)};
}

// A case that returns has dealt with the message; one that breaks leaves it to DefWindowProcW, as
// unhandled commands and context menus need.
LRESULT HandleMainMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      OnDestroy(window);
      return 0;
    case WM_CLOSE:
      ShowWindow(window, SW_MINIMIZE);  // the user never closes it; stop does
      return 0;
    case WM_GETMINMAXINFO:
      OnGetMinMaxInfo(window, reinterpret_cast<MINMAXINFO*>(lParam));
      return 0;
    case WM_SIZE:
      LayoutMainWindow();
      return 0;
    // Comes once at the end of a drag, so the settings are not rewritten for each step of it.
    // Maximizing with the title bar button does not pass here; DestroyMainWindow records that
    // state.
    case WM_EXITSIZEMOVE:
      SaveWindowPlacement();
      return 0;
    case WM_CTLCOLORSTATIC:
      return OnCtlColorStatic(window, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam),
                              lParam);
    case WM_CONTEXTMENU:
      if (OnMainContextMenu(reinterpret_cast<HWND>(wParam), lParam)) return 0;
      break;
    case WM_SETFOCUS:
      // The window itself has no use for the keyboard (after activation, or
      // a click between the controls): the input box takes it.
      if (window == MainWindowHandle()) FocusInputBox();
      return 0;
    case WM_DPICHANGED:
      OnDpiChanged(window, LOWORD(wParam), reinterpret_cast<const RECT*>(lParam));
      return 0;
    // Unlike WM_DPICHANGED, this message carries no DPI, so the window is asked for it.
    case WM_DPICHANGED_AFTERPARENT:  // embedded: the host's window moved
      if (window == MainWindowHandle()) ApplyDpi(WindowDpi(window));
      return 0;
    case WM_HSCROLL:
      // lParam is zero for a window's own scroll bar, and without the first test it would equal a
      // slider that was not found.
      if (lParam != 0 && reinterpret_cast<HWND>(lParam) == MainWindowControl(IDC_SIDETONE_SLIDER)) {
        OnSidetoneSlider(LOWORD(wParam));
      }
      return 0;
    case WM_COMMAND:
      if (OnMainCommand(LOWORD(wParam), HIWORD(wParam))) return 0;
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

// A C++ exception must not travel through the system code that calls a window procedure, so it
// ends here and the message counts as handled.
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    return HandleMainMessage(window, message, wParam, lParam);
  } catch (...) {
    LogMessage("Unexpected error in the main window\n");
    return 0;
  }
}

bool RegisterMainWindowClass() {
  WNDCLASSEXW mainClass = {};
  mainClass.cbSize = sizeof(mainClass);
  mainClass.lpfnWndProc = &MainWindowProc;
  mainClass.hInstance = GetOwnModule();
  mainClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // A system colour stands in for a brush when one is added to its index, which keeps index 0
  // distinct from a null brush.
  mainClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  mainClass.lpszClassName = kMainWindowClass;
  return RegisterClassExW(&mainClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Fails while a window of the class still exists, so DestroyMainWindow has to come first.
void UnregisterMainWindowClass() { UnregisterClassW(kMainWindowClass, GetOwnModule()); }

void CreateMainWindow() {
  if (MainWindowHandle() != nullptr) return;
  if (CurrentSettings().EmbedButtonId < 1) {
    CreateFreeStandingWindow();
  } else {
    CreateEmbeddedWindow();
  }
}

// The placement is saved first, while the handle is still valid. DestroyWindow calls OnDestroy
// before it returns, so the flag covers exactly that call.
void DestroyMainWindow() {
  if (HWND window = MainWindowHandle()) {
    SaveWindowPlacement();
    g_destroying = true;
    DestroyWindow(window);
    g_destroying = false;
  }
  // Also runs when the host has already destroyed the window, because OnDestroy leaves the host
  // button and the font in place. The font goes last, when no control uses it any more.
  ClearMainWindowHandles();
  LeaveHostButton();
  ReleaseMainWindowFont();
}

// The old window must go first, since CreateMainWindow does nothing while one exists. Its
// placement is still saved correctly after EmbedButtonId has changed, as IsEmbedded looks at the
// recorded parent and not at the setting.
void RecreateMainWindow() {
  ReportEmbeddingFailureAgain();
  DestroyMainWindow();
  CreateMainWindow();
}

// Does nothing until the input box exists, which covers the WM_SIZE messages sent while the window
// is being made.
void LayoutMainWindow() {
  HWND window = MainWindowHandle();
  if (window == nullptr || MainWindowControl(IDC_INPUT_BOX) == nullptr) return;
  RECT client;
  GetClientRect(window, &client);
  const MainLayout layout = ComputeMainLayout(client.right - client.left,
                                              client.bottom - client.top, MainWindowDpi(),
                                              CurrentSettings().ShowQuickTexts,
                                              CurrentSettings().PredictionRow);
  for (const ControlPlace& place : layout.places) {
    if (HWND control = MainWindowControl(place.id)) {
      MoveWindow(control, place.x, place.y, place.width, place.height, TRUE);
    }
  }
  // The rows follow the computed layout's answer, not the settings directly.
  ShowQuickTextRow(layout.quickTextsShown);
  ShowPredictionRow(layout.predictionRowShown);
}

// Without a window nothing is lost: the next one reads the same settings as it is made.
void RefreshMainWindow() {
  if (MainWindowHandle() == nullptr) return;
  FillVoiceCombo();
  SetCheck(MainWindowControl(IDC_SEND_ON_ENTER_CHECK), CurrentSettings().SendOnEnter);
  ApplyAlwaysOnTop();
}

void ShowAboutBox() {
  const PluginPaths& paths = CurrentPaths();
  const std::wstring text =
      L"Vrel text-to-speech plugin " PARLIX_VERSION "\r\n\r\nSpeech synthesis: sherpa-onnx (Apache-2.0) with "
      L"onnxruntime;\r\nvoices: Piper / other models, see model licenses.\r\n\r\nRequired "
      L"sherpa-onnx version: " +
      Utf8ToWide(RequiredLibraryVersion) + L" (32-bit)\r\nData directory:\r\n" +
      paths.dataDirectory + L"\r\n\r\nConfiguration:\r\n" + paths.configPath;
  MessageBoxW(MainWindowHandle(), text.c_str(), L"About", MB_ICONINFORMATION);
}

}  // namespace parlix
