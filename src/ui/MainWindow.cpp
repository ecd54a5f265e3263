#include "ui/MainWindow.h"

#include "playback/CallState.h"
#include "playback/PlaybackController.h"
#include "plugin/HostMethods.h"
#include "resources/resource.h"
#include "speech/SpeechLibrary.h"
#include "ui/QuickTexts.h"
#include "ui/SettingsDialog.h"
#include "ui/TextEntry.h"
#include "util/Log.h"
#include "util/PluginState.h"
#include "util/TextUtil.h"

#include "ParlixVersion.h"

#include <commctrl.h>

#include <algorithm>

namespace parlix {

MainWindowControls MainControls;
HWND EmbedParent = nullptr;
bool EmbedFailed = false;

namespace {

// True only while DestroyMainWindow destroys the window, so that WM_DESTROY
// can tell the plug-in's own destruction from the host's.
bool DestroyingWindow = false;

constexpr wchar_t kTitle[] = L"Vrel text-to-speech";
constexpr int kDefaultWidth = 420;
constexpr int kDefaultHeight = 360;
constexpr int kMinStoredWidth = 300;
constexpr int kMinStoredHeight = 220;
constexpr int kMinTrackWidth = 300;
constexpr int kMinTrackHeight = 250;
constexpr int kPlacementMargin = 30;
constexpr int kVisiblePart = 49;  // of the stored position, inside the virtual screen
constexpr UINT kWindowPlacementSize = 44;
constexpr UINT kToolInfoSize = 44;
constexpr int kTooltipWidth = 400;
constexpr size_t kScriptBytes = 64;

// ---- Creation ---------------------------------------------------------------

HWND CreateControl(const wchar_t* className, const wchar_t* text, DWORD style, DWORD exStyle,
                   int id) {
  HWND control = CreateWindowExW(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0,
                                 10, 10, MainControls.window,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), PluginModule,
                                 nullptr);
  if (control != nullptr && UiFont != nullptr) {
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont), FALSE);
  }
  return control;
}

HWND CreateButton(const wchar_t* text, DWORD style, int id) {
  return CreateControl(L"BUTTON", text, style, 0, id);
}

void SetUpHistoryLog(HWND log) {
  SendMessageW(log, EM_SETLIMITTEXT, 0, 0);
  SetWindowTextW(log, HistoryText.c_str());
  const int length = GetWindowTextLengthW(log);
  SendMessageW(log, EM_SETSEL, length, length);
  SendMessageW(log, EM_SCROLLCARET, 0, 0);
}

HWND CreateQuickTextTooltip() {
  HWND tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                 WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, MainControls.window,
                                 nullptr, PluginModule, nullptr);
  if (tooltip != nullptr) SendMessageW(tooltip, TTM_SETMAXTIPWIDTH, 0, kTooltipWidth);
  return tooltip;
}

void AddQuickTextTool(HWND button) {
  TTTOOLINFOW tool = {};
  tool.cbSize = kToolInfoSize;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = MainControls.window;
  tool.uId = reinterpret_cast<UINT_PTR>(button);
  tool.lpszText = const_cast<wchar_t*>(L"");
  SendMessageW(MainControls.quickTextTooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void CreateQuickTextButtons() {
  for (size_t i = 0; i < QuickTextCount; ++i) {
    HWND button = CreateButton(L"", WS_TABSTOP, IDC_QUICK_TEXT_FIRST + static_cast<int>(i));
    MainControls.quickTextButtons[i] = button;
    if (button != nullptr && MainControls.quickTextTooltip != nullptr) AddQuickTextTool(button);
    RefreshQuickTextButton(static_cast<int>(i));
  }
}

void SetUpSidetoneSlider(HWND slider) {
  SendMessageW(slider, TBM_SETRANGE, FALSE, MAKELPARAM(0, 200));
  SendMessageW(slider, TBM_SETPAGESIZE, 0, 10);
  SendMessageW(slider, TBM_SETPOS, TRUE, GlobalSettings.SidetoneLevel);
  ShowWindow(slider, GlobalSettings.Sidetone ? SW_SHOW : SW_HIDE);
}

// Creation order is also the tab order.
void CreateControls() {
  MainWindowControls& c = MainControls;
  c.voiceCombo = CreateControl(L"COMBOBOX", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0,
                               IDC_VOICE_COMBO);
  c.statusLabel = CreateControl(L"STATIC", StatusText.c_str(),
                                SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_ENDELLIPSIS, 0,
                                IDC_STATUS_LABEL);
  c.menuButton = CreateButton(L"...", 0, IDC_MENU_BUTTON);
  c.historyLog = CreateControl(L"EDIT", L"",
                               ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY | WS_VSCROLL,
                               WS_EX_CLIENTEDGE, IDC_HISTORY_LOG);
  if (c.historyLog != nullptr) SetUpHistoryLog(c.historyLog);
  c.activityLabel = CreateControl(L"STATIC", L"", SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_ENDELLIPSIS,
                                  0, IDC_ACTIVITY_LABEL);
  c.clearLogButton = CreateButton(L"Clear log", WS_TABSTOP, IDC_CLEAR_LOG_BUTTON);
  c.repeatButton = CreateButton(L"Repeat", WS_TABSTOP, IDC_REPEAT_BUTTON);
  c.stopButton = CreateButton(L"Stop", WS_TABSTOP, IDC_STOP_BUTTON);
  c.inputBox = CreateControl(L"EDIT", L"",
                             ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_TABSTOP,
                             WS_EX_CLIENTEDGE, IDC_INPUT_BOX);
  if (c.inputBox != nullptr) {
    SavedInputBoxProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        c.inputBox, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&InputBoxProc)));
  }
  c.sendButton = CreateButton(L"Send", WS_TABSTOP, IDC_SEND_BUTTON);
  c.quickTextTooltip = CreateQuickTextTooltip();
  CreateQuickTextButtons();
  c.sendOnEnterCheck =
      CreateButton(L"[Enter] to send", BS_AUTOCHECKBOX | WS_TABSTOP, IDC_SEND_ON_ENTER_CHECK);
  if (c.sendOnEnterCheck != nullptr) {
    SendMessageW(c.sendOnEnterCheck, BM_SETCHECK, GlobalSettings.SendOnEnter, 0);
  }
  c.sidetoneCheck = CreateButton(L"Sidetone", BS_AUTOCHECKBOX | WS_TABSTOP, IDC_SIDETONE_CHECK);
  if (c.sidetoneCheck != nullptr) {
    SendMessageW(c.sidetoneCheck, BM_SETCHECK, GlobalSettings.Sidetone, 0);
  }
  c.sidetoneSlider =
      CreateControl(TRACKBAR_CLASSW, L"", TBS_NOTICKS | WS_TABSTOP, 0, IDC_SIDETONE_SLIDER);
  if (c.sidetoneSlider != nullptr) SetUpSidetoneSlider(c.sidetoneSlider);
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
  if (!(kMinStoredWidth <= s.Width && s.Width <= vw)) s.Width = kDefaultWidth;
  if (!(kMinStoredHeight <= s.Height && s.Height <= vh)) s.Height = kDefaultHeight;
  // In 64-bit arithmetic: a stored coordinate near the int32 limit must not wrap.
  if (!(vx <= s.X && int64_t(s.X) + kVisiblePart < int64_t(vx) + vw)) s.X = vx + kPlacementMargin;
  if (!(vy <= s.Y && int64_t(s.Y) + kVisiblePart < int64_t(vy) + vh)) s.Y = vy + kPlacementMargin;
}

void SetWindowIcons(HWND window) {
  const auto load = [](int size) {
    return static_cast<HICON>(LoadImageW(PluginModule, MAKEINTRESOURCEW(IDI_PARLIX), IMAGE_ICON,
                                         size, size, LR_SHARED));
  };
  HICON big = load(GetSystemMetrics(SM_CXICON));
  HICON small = load(GetSystemMetrics(SM_CXSMICON));
  if (big != nullptr) SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  if (small != nullptr) {
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
  }
}

void CreateFreeStandingWindow() {
  Settings& s = GlobalSettings;
  RepairPlacement(s);
  HWND window = CreateWindowExW(WS_EX_APPWINDOW | WS_EX_CONTROLPARENT, kMainWindowClass, kTitle,
                                WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, s.X, s.Y, s.Width, s.Height,
                                nullptr, nullptr, PluginModule, nullptr);
  if (window == nullptr) return;
  MainControls.window = window;
  // Only the restore rectangle: the window is shown below.
  WINDOWPLACEMENT placement = {};
  placement.length = kWindowPlacementSize;
  placement.rcNormalPosition = {s.X, s.Y, s.X + s.Width, s.Y + s.Height};
  SetWindowPlacement(window, &placement);
  SetWindowIcons(window);
  CreateControls();
  ShowWindow(window, s.Maximized ? SW_SHOWMAXIMIZED : SW_SHOWNOACTIVATE);
  ApplyAlwaysOnTop();
}

// A button handle counts only when it names a live window of this thread:
// the plug-in's window becomes its child, and a parent on another thread
// that does not answer messages would block the host's UI thread.
HWND FindHostButton() {
  HWND button = nullptr;
  if (HostGetButtonWindow(GlobalSettings.EmbedButtonId, button) != kHostOk) return nullptr;
  if (button == nullptr || GetWindowThreadProcessId(button, nullptr) != GetCurrentThreadId()) {
    return nullptr;
  }
  return button;
}

void ReportEmbeddingFailure() {
  if (EmbedFailed) return;
  LogMessage(
      "Cannot get window of button %d for embedding (button exists? Lua GetButtonHandle "
      "available?)\n",
      static_cast<int>(GlobalSettings.EmbedButtonId));
  SetStatusText(L"Cannot embed window in button - check button ID");
  EmbedFailed = true;
}

void CreateEmbeddedWindow() {
  HWND button = FindHostButton();
  if (button == nullptr) {
    ReportEmbeddingFailure();
    return;
  }
  EmbedFailed = false;
  RECT area;
  GetClientRect(button, &area);
  EmbedParent = button;
  HWND window = CreateWindowExW(WS_EX_CONTROLPARENT, kMainWindowClass, L"",
                                WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                                area.right - area.left, area.bottom - area.top, button, nullptr,
                                PluginModule, nullptr);
  if (window == nullptr) {
    EmbedParent = nullptr;
    return;
  }
  MainControls.window = window;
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
  const bool shown = GlobalSettings.ShowQuickTexts;
  const int width = w > 87 ? (w - 28) / 6 : 10;
  for (size_t i = 0; i < QuickTextCount; ++i) {
    HWND button = MainControls.quickTextButtons[i];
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
  AppendMenuW(menu, MF_STRING, IDM_SETTINGS, L"Settings...");
  AppendMenuW(menu, MF_STRING, IDM_CLEAR_LOG, L"Clear log");
  if (EmbedParent == nullptr) {
    AppendMenuW(menu, MF_STRING | checked(GlobalSettings.AlwaysOnTop), IDM_ALWAYS_ON_TOP,
                L"Always on top");
  }
  AppendMenuW(menu, MF_STRING | checked(GlobalSettings.ShowVoiceInHistory), IDM_SHOW_VOICE_NAME,
              L"Show voice name in log");
  AppendMenuW(menu, MF_STRING | checked(GlobalSettings.ShowQuickTexts), IDM_SHOW_QUICK_TEXTS,
              L"Show quick text buttons");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, IDM_ABOUT, L"About...");
  RECT button;
  GetWindowRect(MainControls.menuButton, &button);
  TrackPopupMenu(menu, TPM_RIGHTALIGN, button.right, button.bottom, 0, MainControls.window,
                 nullptr);
  DestroyMenu(menu);
}

bool IsChecked(HWND checkBox) {
  return SendMessageW(checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void OnSidetoneCheck() {
  GlobalSettings.Sidetone = IsChecked(MainControls.sidetoneCheck);
  ShowWindow(MainControls.sidetoneSlider, GlobalSettings.Sidetone ? SW_SHOW : SW_HIDE);
  ApplySidetone();
}

// While the thumb is dragged the level follows it without asking the host;
// the host hears the final level when scrolling ends.
void OnSidetoneSlider(WORD scrollCode) {
  const int32_t position =
      static_cast<int32_t>(SendMessageW(MainControls.sidetoneSlider, TBM_GETPOS, 0, 0));
  if (position != GlobalSettings.SidetoneLevel) {
    GlobalSettings.SidetoneLevel = position;
    if (GlobalSettings.Sidetone) {
      if (scrollCode == SB_THUMBTRACK) return;
      ApplySidetone();
    }
  }
  if (scrollCode == SB_ENDSCROLL && GlobalSettings.Sidetone) ApplySidetone();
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
      if (MainControls.inputBox != nullptr) SetFocus(MainControls.inputBox);
      return true;
    case IDC_SEND_ON_ENTER_CHECK:
      GlobalSettings.SendOnEnter = IsChecked(MainControls.sendOnEnterCheck);
      return true;
    case IDC_SIDETONE_CHECK: OnSidetoneCheck(); return true;
    case IDC_CLEAR_LOG_BUTTON:
    case IDM_CLEAR_LOG: ClearHistory(); return true;
    case IDM_SETTINGS: ShowSettingsDialog(MainControls.window); return true;
    case IDM_ALWAYS_ON_TOP:
      GlobalSettings.AlwaysOnTop = !GlobalSettings.AlwaysOnTop;
      ApplyAlwaysOnTop();
      return true;
    case IDM_SHOW_VOICE_NAME:
      GlobalSettings.ShowVoiceInHistory = !GlobalSettings.ShowVoiceInHistory;
      return true;
    case IDM_SHOW_QUICK_TEXTS:
      GlobalSettings.ShowQuickTexts = !GlobalSettings.ShowQuickTexts;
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
  HWND mainWindow = MainControls.window;
  MainControls = MainWindowControls();  // the controls went with their parent
  MainControls.window = mainWindow;
  if (window != mainWindow) return;
  MainControls.window = nullptr;
  if (!DestroyingWindow) {
    LogMessage("Window destroyed together with parent button, will be recreated\n");
  }
}

int QuickTextButtonIndex(HWND window) {
  for (size_t i = 0; i < QuickTextCount; ++i) {
    if (window != nullptr && MainControls.quickTextButtons[i] == window) return static_cast<int>(i);
  }
  return -1;
}

LRESULT OnCtlColorStatic(HWND window, HDC dc, HWND control, LPARAM lParam) {
  // The read-only log asks like a static control; it should look like an edit.
  if (control == nullptr || control != MainControls.historyLog) {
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
      if (lParam != 0 && reinterpret_cast<HWND>(lParam) == MainControls.sidetoneSlider) {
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

void CreateMainWindow() {
  if (MainControls.window != nullptr) return;
  if (GlobalSettings.EmbedButtonId < 1) {
    CreateFreeStandingWindow();
  } else {
    CreateEmbeddedWindow();
  }
}

void DestroyMainWindow() {
  if (MainControls.window != nullptr) {
    SaveWindowPlacement();
    DestroyingWindow = true;
    DestroyWindow(MainControls.window);
    DestroyingWindow = false;
  }
  MainControls = MainWindowControls();
  EmbedParent = nullptr;
}

void LayoutMainWindow() {
  const MainWindowControls& c = MainControls;
  if (c.window == nullptr || c.inputBox == nullptr) return;
  RECT client;
  GetClientRect(c.window, &client);
  const int w = client.right - client.left;
  const int h = client.bottom - client.top;
  const int voiceList = VoiceListWidth(w);
  Place(c.voiceCombo, 4, 4, voiceList, 300);
  Place(c.statusLabel, voiceList + 8, 8, w - voiceList - 44, 18);
  Place(c.menuButton, w - 32, 4, 28, 22);
  const int row = GlobalSettings.ShowQuickTexts ? h - 140 : h - 112;
  LayoutQuickTextRow(w, h);
  Place(c.historyLog, 4, 30, w - 8, row - 34);
  Place(c.stopButton, w - 64, row, 60, 24);
  Place(c.repeatButton, w - 128, row, 60, 24);
  Place(c.clearLogButton, w - 202, row, 70, 24);
  Place(c.activityLabel, 4, row + 4, w - 210, 18);
  Place(c.inputBox, 4, h - 84, w - 72, 52);
  Place(c.sendButton, w - 64, h - 84, 60, 52);
  Place(c.sendOnEnterCheck, 4, h - 28, 105, 24);
  Place(c.sidetoneCheck, 113, h - 28, 75, 24);
  Place(c.sidetoneSlider, 188, h - 28, std::min(std::max(w - 192, 0), 160), 24);
}

void ApplyAlwaysOnTop() {
  if (MainControls.window == nullptr || EmbedParent != nullptr) return;
  SetWindowPos(MainControls.window, GlobalSettings.AlwaysOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0,
               0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void SaveWindowPlacement() {
  if (MainControls.window == nullptr || EmbedParent != nullptr) return;
  WINDOWPLACEMENT placement = {};
  placement.length = kWindowPlacementSize;
  if (!GetWindowPlacement(MainControls.window, &placement)) return;
  const RECT& normal = placement.rcNormalPosition;
  GlobalSettings.X = normal.left;
  GlobalSettings.Y = normal.top;
  GlobalSettings.Width = normal.right - normal.left;
  GlobalSettings.Height = normal.bottom - normal.top;
  GlobalSettings.Maximized = placement.showCmd == SW_SHOWMAXIMIZED;
}

void CheckEmbeddedWindow() {
  if (MainControls.window == nullptr || !IsWindow(MainControls.window)) {
    MainControls = MainWindowControls();
    CreateMainWindow();
    return;
  }
  RECT button = {};
  RECT own = {};
  if (!GetClientRect(EmbedParent, &button) || !GetClientRect(MainControls.window, &own)) return;
  const int width = button.right - button.left;
  const int height = button.bottom - button.top;
  if (width == own.right - own.left && height == own.bottom - own.top) return;
  MoveWindow(MainControls.window, 0, 0, width, height, TRUE);
  RedrawWindow(MainControls.window, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

void ShowAboutBox() {
  const std::wstring text =
      L"Vrel text-to-speech plugin " PARLIX_VERSION "\r\n\r\nSpeech synthesis: sherpa-onnx (Apache-2.0) with "
      L"onnxruntime;\r\nvoices: Piper / other models, see model licenses.\r\n\r\nRequired "
      L"sherpa-onnx version: " +
      Utf8ToWide(RequiredLibraryVersion) + L" (32-bit)\r\nData directory:\r\n" + DataDirectory +
      L"\r\n\r\nConfiguration:\r\n" + ConfigPath;
  MessageBoxW(MainControls.window, text.c_str(), L"About", MB_ICONINFORMATION);
}

}  // namespace parlix
