#include "ui/MainWindow.h"

#include "hostapi/HostMethods.h"
#include "playback/CallState.h"
#include "playback/PlaybackController.h"
#include "resources/resource.h"
#include "settings/CurrentSettings.h"
#include "speech/SpeechLibrary.h"
#include "ui/ApplySettings.h"
#include "ui/History.h"
#include "ui/QuickTexts.h"
#include "ui/StatusLines.h"
#include "ui/TextEntry.h"
#include "ui/VoiceSelector.h"
#include "util/Log.h"
#include "util/Owners.h"
#include "util/PathUtil.h"
#include "util/RunningPlugin.h"
#include "util/TextUtil.h"

#include "ParlixVersion.h"

#include <commctrl.h>

#include <algorithm>

namespace parlix {
namespace {

// Handles of the window and the controls it keeps; all null while no window
// exists.
struct Controls {
  HWND window = nullptr;
  HWND quickTextTooltip = nullptr;
};

struct MainWindowState {
  Controls controls;
  // The host button holding the embedded window; null for a free-standing one.
  HWND embedParent = nullptr;
  // A failed embedding was reported; later failures stay silent until one
  // succeeds.
  bool embedFailed = false;
  // True only while DestroyMainWindow destroys the window, so that WM_DESTROY
  // can tell the plug-in's own destruction from the host's.
  bool destroying = false;
  // The system message font of the controls; made with the first window and
  // kept until stop, as controls of a window the host destroyed may still use
  // it while they go.
  FontPtr font;
};
MainWindowState g_main;

constexpr wchar_t kTitle[] = L"Vrel text-to-speech";
constexpr int kMinTrackWidth = 300;
constexpr int kMinTrackHeight = 250;
constexpr int kPlacementMargin = 30;
constexpr int kVisiblePart = 49;  // of the stored position, inside the virtual screen
constexpr UINT kWindowPlacementSize = 44;
constexpr UINT kToolInfoSize = 44;
constexpr int kTooltipWidth = 400;
constexpr size_t kScriptBytes = 64;

// ---- Creation ---------------------------------------------------------------

void CreateFont() {
  if (g_main.font) return;
  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = 504;  // the size without iPaddedBorderWidth, accepted everywhere
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) {
    g_main.font.reset(CreateFontIndirectW(&metrics.lfMessageFont));
  }
}

HWND CreateControl(const wchar_t* className, const wchar_t* text, DWORD style, DWORD exStyle,
                   int id) {
  HWND control = CreateWindowExW(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0,
                                 10, 10, g_main.controls.window,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetOwnModule(),
                                 nullptr);
  if (control != nullptr && g_main.font) {
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(g_main.font.get()), FALSE);
  }
  return control;
}

HWND CreateButton(const wchar_t* text, DWORD style, int id) {
  return CreateControl(L"BUTTON", text, style, 0, id);
}

void SetUpHistoryLog(HWND log) {
  SendMessageW(log, EM_SETLIMITTEXT, 0, 0);
  SetWindowTextW(log, HistoryText().c_str());
  const int length = GetWindowTextLengthW(log);
  SendMessageW(log, EM_SETSEL, length, length);
  SendMessageW(log, EM_SCROLLCARET, 0, 0);
}

HWND CreateQuickTextTooltip() {
  HWND tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                 WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                 g_main.controls.window, nullptr, GetOwnModule(), nullptr);
  if (tooltip != nullptr) SendMessageW(tooltip, TTM_SETMAXTIPWIDTH, 0, kTooltipWidth);
  return tooltip;
}

void AddQuickTextTool(HWND button) {
  TTTOOLINFOW tool = {};
  tool.cbSize = kToolInfoSize;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = g_main.controls.window;
  tool.uId = reinterpret_cast<UINT_PTR>(button);
  tool.lpszText = const_cast<wchar_t*>(L"");
  SendMessageW(g_main.controls.quickTextTooltip, TTM_ADDTOOLW, 0,
               reinterpret_cast<LPARAM>(&tool));
}

void CreateQuickTextButtons() {
  for (size_t i = 0; i < QuickTextCount; ++i) {
    HWND button = CreateButton(L"", WS_TABSTOP, IDC_QUICK_TEXT_FIRST + static_cast<int>(i));
    if (button != nullptr && g_main.controls.quickTextTooltip != nullptr) AddQuickTextTool(button);
    RefreshQuickTextButton(static_cast<int>(i));
  }
}

void SetUpSidetoneSlider(HWND slider) {
  SendMessageW(slider, TBM_SETRANGE, FALSE, MAKELPARAM(kMinSidetoneLevel, kMaxSidetoneLevel));
  SendMessageW(slider, TBM_SETPAGESIZE, 0, 10);
  SendMessageW(slider, TBM_SETPOS, TRUE, CurrentSettings().SidetoneLevel);
  ShowWindow(slider, CurrentSettings().Sidetone ? SW_SHOW : SW_HIDE);
}

void SetCheck(HWND checkBox, bool on) {
  if (checkBox != nullptr) SendMessageW(checkBox, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Creation order is also the tab order.
void CreateControls() {
  constexpr DWORD kLineStyle = SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_ENDELLIPSIS;
  CreateControl(L"COMBOBOX", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, IDC_VOICE_COMBO);
  CreateControl(L"STATIC", StatusText().c_str(), kLineStyle, 0, IDC_STATUS_LABEL);
  CreateButton(L"...", 0, IDC_MENU_BUTTON);
  HWND log = CreateControl(L"EDIT", L"", ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY | WS_VSCROLL,
                           WS_EX_CLIENTEDGE, IDC_HISTORY_LOG);
  if (log != nullptr) SetUpHistoryLog(log);
  CreateControl(L"STATIC", L"", kLineStyle, 0, IDC_ACTIVITY_LABEL);
  CreateButton(L"Clear log", WS_TABSTOP, IDC_CLEAR_LOG_BUTTON);
  CreateButton(L"Repeat", WS_TABSTOP, IDC_REPEAT_BUTTON);
  CreateButton(L"Stop", WS_TABSTOP, IDC_STOP_BUTTON);
  HWND input = CreateControl(
      L"EDIT", L"", ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_TABSTOP,
      WS_EX_CLIENTEDGE, IDC_INPUT_BOX);
  if (input != nullptr) SubclassInputBox(input);
  CreateButton(L"Send", WS_TABSTOP, IDC_SEND_BUTTON);
  g_main.controls.quickTextTooltip = CreateQuickTextTooltip();
  CreateQuickTextButtons();
  const Settings& settings = CurrentSettings();
  SetCheck(CreateButton(L"[Enter] to send", BS_AUTOCHECKBOX | WS_TABSTOP, IDC_SEND_ON_ENTER_CHECK),
           settings.SendOnEnter);
  SetCheck(CreateButton(L"Sidetone", BS_AUTOCHECKBOX | WS_TABSTOP, IDC_SIDETONE_CHECK),
           settings.Sidetone);
  HWND slider =
      CreateControl(TRACKBAR_CLASSW, L"", TBS_NOTICKS | WS_TABSTOP, 0, IDC_SIDETONE_SLIDER);
  if (slider != nullptr) SetUpSidetoneSlider(slider);
  FillVoiceCombo();
  UpdateActivityLine();
  LayoutMainWindow();
}

// Repairs a stored placement that is too small or lies outside the virtual
// screen, so the window always opens where it can be seen.
void RepairPlacement(Settings& s) {
  const int vx = GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int vy = GetSystemMetrics(SM_YVIRTUALSCREEN);
  const int vw = GetSystemMetrics(SM_CXVIRTUALSCREEN);
  const int vh = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  if (!(kMinStoredWindowWidth <= s.Width && s.Width <= vw)) s.Width = kDefaultWindowWidth;
  if (!(kMinStoredWindowHeight <= s.Height && s.Height <= vh)) s.Height = kDefaultWindowHeight;
  // In 64-bit arithmetic: a stored coordinate near the int32 limit must not wrap.
  if (!(vx <= s.X && int64_t(s.X) + kVisiblePart < int64_t(vx) + vw)) s.X = vx + kPlacementMargin;
  if (!(vy <= s.Y && int64_t(s.Y) + kVisiblePart < int64_t(vy) + vh)) s.Y = vy + kPlacementMargin;
}

void SetWindowIcons(HWND window) {
  const auto load = [](int size) {
    return static_cast<HICON>(LoadImageW(GetOwnModule(), MAKEINTRESOURCEW(IDI_PARLIX),
                                         IMAGE_ICON, size, size, LR_SHARED));
  };
  HICON big = load(GetSystemMetrics(SM_CXICON));
  HICON small = load(GetSystemMetrics(SM_CXSMICON));
  if (big != nullptr) SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  if (small != nullptr) {
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
  }
}

void CreateFreeStandingWindow() {
  ChangeSettings(&RepairPlacement);
  const Settings& s = CurrentSettings();
  HWND window = CreateWindowExW(WS_EX_APPWINDOW | WS_EX_CONTROLPARENT, kMainWindowClass, kTitle,
                                WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, s.X, s.Y, s.Width, s.Height,
                                nullptr, nullptr, GetOwnModule(), nullptr);
  if (window == nullptr) return;
  g_main.controls.window = window;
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
  if (g_main.embedFailed) return;
  LogMessage(
      "Cannot get window of button %d for embedding (button exists? Lua GetButtonHandle "
      "available?)\n",
      static_cast<int>(CurrentSettings().EmbedButtonId));
  SetStatusText(L"Cannot embed window in button - check button ID");
  g_main.embedFailed = true;
}

void CreateEmbeddedWindow() {
  HWND button = FindHostButton();
  if (button == nullptr) {
    ReportEmbeddingFailure();
    return;
  }
  g_main.embedFailed = false;
  RECT area;
  GetClientRect(button, &area);
  g_main.embedParent = button;
  HWND window = CreateWindowExW(WS_EX_CONTROLPARENT, kMainWindowClass, L"",
                                WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                                area.right - area.left, area.bottom - area.top, button, nullptr,
                                GetOwnModule(), nullptr);
  if (window == nullptr) {
    g_main.embedParent = nullptr;
    return;
  }
  g_main.controls.window = window;
  CreateControls();
  ShowWindow(window, SW_SHOW);
  BringWindowToTop(window);
}

// ---- Layout -----------------------------------------------------------------

void Place(HWND control, int x, int y, int width, int height) {
  if (control != nullptr) MoveWindow(control, x, y, std::max(width, 0), std::max(height, 0), TRUE);
}

int VoiceListWidth(int w) {
  if (3 * w < 800) return 160;
  if (3 * w > 1604) return 320;
  return 3 * w / 5;
}

void LayoutQuickTextRow(int w, int h) {
  const bool shown = CurrentSettings().ShowQuickTexts;
  const int width = w > 87 ? (w - 28) / 6 : 10;
  for (size_t i = 0; i < QuickTextCount; ++i) {
    HWND button = MainWindowControl(IDC_QUICK_TEXT_FIRST + static_cast<int>(i));
    if (button == nullptr) continue;
    if (shown) {
      Place(button, 4 + static_cast<int>(i) * (width + 4), h - 112, width, 24);
      ShowWindow(button, SW_SHOWNA);
    } else {
      ShowWindow(button, SW_HIDE);
    }
  }
}

// ---- Commands ---------------------------------------------------------------

void ShowMainMenu() {
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  const auto checked = [](bool on) { return static_cast<UINT>(on ? MF_CHECKED : MF_UNCHECKED); };
  const Settings& settings = CurrentSettings();
  AppendMenuW(menu, MF_STRING, IDM_SETTINGS, L"Settings...");
  AppendMenuW(menu, MF_STRING, IDM_CLEAR_LOG, L"Clear log");
  if (g_main.embedParent == nullptr) {
    AppendMenuW(menu, MF_STRING | checked(settings.AlwaysOnTop), IDM_ALWAYS_ON_TOP,
                L"Always on top");
  }
  AppendMenuW(menu, MF_STRING | checked(settings.ShowVoiceInHistory), IDM_SHOW_VOICE_NAME,
              L"Show voice name in log");
  AppendMenuW(menu, MF_STRING | checked(settings.ShowQuickTexts), IDM_SHOW_QUICK_TEXTS,
              L"Show quick text buttons");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, IDM_ABOUT, L"About...");
  RECT button;
  GetWindowRect(MainWindowControl(IDC_MENU_BUTTON), &button);
  TrackPopupMenu(menu, TPM_RIGHTALIGN, button.right, button.bottom, 0, g_main.controls.window,
                 nullptr);
  DestroyMenu(menu);
}

bool IsChecked(HWND checkBox) {
  return SendMessageW(checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void OnSidetoneCheck() {
  const bool on = IsChecked(MainWindowControl(IDC_SIDETONE_CHECK));
  ChangeSettings([on](Settings& s) { s.Sidetone = on; });
  ShowWindow(MainWindowControl(IDC_SIDETONE_SLIDER), on ? SW_SHOW : SW_HIDE);
  ApplySidetone();
}

// While the thumb is dragged the level follows it without asking the host;
// the host hears the final level when scrolling ends.
void OnSidetoneSlider(WORD scrollCode) {
  const int32_t position = static_cast<int32_t>(
      SendMessageW(MainWindowControl(IDC_SIDETONE_SLIDER), TBM_GETPOS, 0, 0));
  const bool sidetone = CurrentSettings().Sidetone;
  if (position != CurrentSettings().SidetoneLevel) {
    ChangeSettings([position](Settings& s) { s.SidetoneLevel = position; });
    if (sidetone) {
      if (scrollCode == SB_THUMBTRACK) return;
      ApplySidetone();
    }
  }
  if (scrollCode == SB_ENDSCROLL && sidetone) ApplySidetone();
}

// Flips one of the settings that the menu shows with a check mark.
void ToggleSetting(bool Settings::*field) {
  ChangeSettings([field](Settings& s) { s.*field = !(s.*field); });
}

bool OnCommand(WORD id, WORD notification) {
  switch (id) {
    case IDC_VOICE_COMBO:
      if (notification == CBN_SELCHANGE) OnVoiceSelected();
      return true;
    case IDC_MENU_BUTTON: ShowMainMenu(); return true;
    case IDC_REPEAT_BUTTON: RepeatLast(); return true;
    case IDC_STOP_BUTTON: StopSpeaking(); return true;
    case IDC_SEND_BUTTON:
      SendInputText();
      if (HWND input = MainWindowControl(IDC_INPUT_BOX)) SetFocus(input);
      return true;
    case IDC_SEND_ON_ENTER_CHECK: {
      const bool on = IsChecked(MainWindowControl(IDC_SEND_ON_ENTER_CHECK));
      ChangeSettings([on](Settings& s) { s.SendOnEnter = on; });
      return true;
    }
    case IDC_SIDETONE_CHECK: OnSidetoneCheck(); return true;
    case IDC_CLEAR_LOG_BUTTON:
    case IDM_CLEAR_LOG: ClearHistory(); return true;
    case IDM_SETTINGS: ShowSettingsDialog(g_main.controls.window); return true;
    case IDM_ALWAYS_ON_TOP:
      ToggleSetting(&Settings::AlwaysOnTop);
      ApplyAlwaysOnTop();
      return true;
    case IDM_SHOW_VOICE_NAME: ToggleSetting(&Settings::ShowVoiceInHistory); return true;
    case IDM_SHOW_QUICK_TEXTS:
      ToggleSetting(&Settings::ShowQuickTexts);
      LayoutMainWindow();
      return true;
    case IDM_ABOUT: ShowAboutBox(); return true;
    default:
      break;
  }
  if (id >= IDC_QUICK_TEXT_FIRST && id < IDC_QUICK_TEXT_FIRST + QuickTextCount) {
    ClickQuickText(id - IDC_QUICK_TEXT_FIRST);
    return true;
  }
  return false;
}

// ---- Messages ---------------------------------------------------------------

void OnDestroy(HWND window) {
  if (window != g_main.controls.window) return;
  g_main.controls = Controls();  // the controls went with their parent
  if (!g_main.destroying) {
    LogMessage("Window destroyed together with parent button, will be recreated\n");
  }
}

int QuickTextButtonIndex(HWND window) {
  for (size_t i = 0; i < QuickTextCount; ++i) {
    const int id = IDC_QUICK_TEXT_FIRST + static_cast<int>(i);
    if (window != nullptr && MainWindowControl(id) == window) return static_cast<int>(i);
  }
  return -1;
}

LRESULT OnCtlColorStatic(HWND window, HDC dc, HWND control, LPARAM lParam) {
  // The read-only log asks like a static control; it should look like an edit.
  if (control == nullptr || control != MainWindowControl(IDC_HISTORY_LOG)) {
    return DefWindowProcW(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), lParam);
  }
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
}

LRESULT HandleMainMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      OnDestroy(window);
      return 0;
    case WM_CLOSE:
      ShowWindow(window, SW_MINIMIZE);  // the user never closes it; stop does
      return 0;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      info->ptMinTrackSize = {kMinTrackWidth, kMinTrackHeight};
      return 0;
    }
    case WM_SIZE:
      LayoutMainWindow();
      return 0;
    case WM_EXITSIZEMOVE:
      SaveWindowPlacement();
      return 0;
    case WM_CTLCOLORSTATIC:
      return OnCtlColorStatic(window, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam),
                              lParam);
    case WM_CONTEXTMENU: {
      const int index = QuickTextButtonIndex(reinterpret_cast<HWND>(wParam));
      if (index < 0) break;
      ShowQuickTextMenu(index, lParam);
      return 0;
    }
    case WM_HSCROLL:
      if (lParam != 0 && reinterpret_cast<HWND>(lParam) == MainWindowControl(IDC_SIDETONE_SLIDER)) {
        OnSidetoneSlider(LOWORD(wParam));
      }
      return 0;
    case WM_COMMAND:
      if (OnCommand(LOWORD(wParam), HIWORD(wParam))) return 0;
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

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
  mainClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  mainClass.lpszClassName = kMainWindowClass;
  return RegisterClassExW(&mainClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void UnregisterMainWindowClass() { UnregisterClassW(kMainWindowClass, GetOwnModule()); }

void CreateMainWindow() {
  if (g_main.controls.window != nullptr) return;
  CreateFont();
  if (CurrentSettings().EmbedButtonId < 1) {
    CreateFreeStandingWindow();
  } else {
    CreateEmbeddedWindow();
  }
}

void DestroyMainWindow() {
  if (g_main.controls.window != nullptr) {
    SaveWindowPlacement();
    g_main.destroying = true;
    DestroyWindow(g_main.controls.window);
    g_main.destroying = false;
  }
  g_main.controls = Controls();
  g_main.embedParent = nullptr;
  g_main.font.reset();
}

void RecreateMainWindow() {
  g_main.embedFailed = false;
  DestroyMainWindow();
  CreateMainWindow();
}

HWND MainWindowHandle() { return g_main.controls.window; }

HWND MainWindowControl(int id) {
  return g_main.controls.window != nullptr ? GetDlgItem(g_main.controls.window, id) : nullptr;
}

HWND QuickTextTooltip() { return g_main.controls.quickTextTooltip; }

void LayoutMainWindow() {
  HWND window = g_main.controls.window;
  if (window == nullptr || MainWindowControl(IDC_INPUT_BOX) == nullptr) return;
  RECT client;
  GetClientRect(window, &client);
  const int w = client.right - client.left;
  const int h = client.bottom - client.top;
  const auto place = [](int id, int x, int y, int width, int height) {
    Place(MainWindowControl(id), x, y, width, height);
  };
  const int voiceList = VoiceListWidth(w);
  place(IDC_VOICE_COMBO, 4, 4, voiceList, 300);
  place(IDC_STATUS_LABEL, voiceList + 8, 8, w - voiceList - 44, 18);
  place(IDC_MENU_BUTTON, w - 32, 4, 28, 22);
  const int row = CurrentSettings().ShowQuickTexts ? h - 140 : h - 112;
  LayoutQuickTextRow(w, h);
  place(IDC_HISTORY_LOG, 4, 30, w - 8, row - 34);
  place(IDC_STOP_BUTTON, w - 64, row, 60, 24);
  place(IDC_REPEAT_BUTTON, w - 128, row, 60, 24);
  place(IDC_CLEAR_LOG_BUTTON, w - 202, row, 70, 24);
  place(IDC_ACTIVITY_LABEL, 4, row + 4, w - 210, 18);
  place(IDC_INPUT_BOX, 4, h - 84, w - 72, 52);
  place(IDC_SEND_BUTTON, w - 64, h - 84, 60, 52);
  place(IDC_SEND_ON_ENTER_CHECK, 4, h - 28, 105, 24);
  place(IDC_SIDETONE_CHECK, 113, h - 28, 75, 24);
  place(IDC_SIDETONE_SLIDER, 188, h - 28, std::min(std::max(w - 192, 0), 160), 24);
}

void ApplyAlwaysOnTop() {
  if (g_main.controls.window == nullptr || g_main.embedParent != nullptr) return;
  SetWindowPos(g_main.controls.window,
               CurrentSettings().AlwaysOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void SaveWindowPlacement() {
  if (g_main.controls.window == nullptr || g_main.embedParent != nullptr) return;
  WINDOWPLACEMENT placement = {};
  placement.length = kWindowPlacementSize;
  if (!GetWindowPlacement(g_main.controls.window, &placement)) return;
  ChangeSettings([&placement](Settings& s) {
    const RECT& normal = placement.rcNormalPosition;
    s.X = normal.left;
    s.Y = normal.top;
    s.Width = normal.right - normal.left;
    s.Height = normal.bottom - normal.top;
    s.Maximized = placement.showCmd == SW_SHOWMAXIMIZED;
  });
}

void RefreshMainWindow() {
  if (g_main.controls.window == nullptr) return;
  FillVoiceCombo();
  SetCheck(MainWindowControl(IDC_SEND_ON_ENTER_CHECK), CurrentSettings().SendOnEnter);
  ApplyAlwaysOnTop();
}

void CheckEmbeddedWindow() {
  if (CurrentSettings().EmbedButtonId < 1) return;
  if (g_main.controls.window == nullptr || !IsWindow(g_main.controls.window)) {
    g_main.controls = Controls();
    CreateMainWindow();
    return;
  }
  RECT button = {};
  RECT own = {};
  if (!GetClientRect(g_main.embedParent, &button) ||
      !GetClientRect(g_main.controls.window, &own)) {
    return;
  }
  const int width = button.right - button.left;
  const int height = button.bottom - button.top;
  if (width == own.right - own.left && height == own.bottom - own.top) return;
  MoveWindow(g_main.controls.window, 0, 0, width, height, TRUE);
  RedrawWindow(g_main.controls.window, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

void ShowAboutBox() {
  const PluginPaths& paths = CurrentPaths();
  const std::wstring text =
      L"Vrel text-to-speech plugin " PARLIX_VERSION "\r\n\r\nSpeech synthesis: sherpa-onnx (Apache-2.0) with "
      L"onnxruntime;\r\nvoices: Piper / other models, see model licenses.\r\n\r\nRequired "
      L"sherpa-onnx version: " +
      Utf8ToWide(RequiredLibraryVersion) + L" (32-bit)\r\nData directory:\r\n" +
      paths.dataDirectory + L"\r\n\r\nConfiguration:\r\n" + paths.configPath;
  MessageBoxW(g_main.controls.window, text.c_str(), L"About", MB_ICONINFORMATION);
}

}  // namespace parlix
