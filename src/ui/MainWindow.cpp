#include "ui/MainWindow.h"

#include "hostapi/HostMethods.h"
#include "playback/CallState.h"
#include "playback/PlaybackController.h"
#include "resources/resource.h"
#include "settings/CurrentSettings.h"
#include "speech/SpeechLibrary.h"
#include "ui/AccessibleNames.h"
#include "ui/ApplySettings.h"
#include "ui/Conversation.h"
#include "ui/ConversationDialog.h"
#include "ui/Dpi.h"
#include "ui/History.h"
#include "ui/KeyboardNavigation.h"
#include "ui/Learning.h"
#include "ui/MainLayout.h"
#include "ui/QuickTexts.h"
#include "ui/StatusLines.h"
#include "ui/TextEntry.h"
#include "ui/PredictionRow.h"
#include "ui/TypingPause.h"
#include "ui/VoiceSelector.h"
#include "util/Log.h"
#include "util/Owners.h"
#include "util/PathUtil.h"
#include "util/RunningPlugin.h"
#include "util/TextUtil.h"

#include "ParlixVersion.h"

#include <commctrl.h>

#include <utility>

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
  // The DPI the window is laid out for: the screen's when it was made, then
  // what WM_DPICHANGED says.
  UINT dpi = kBaseDpi;
  // The system message font of the controls at `fontDpi`; made with the
  // first window and kept until stop, as controls of a window the host
  // destroyed may still use it while they go. A new DPI brings a new one.
  FontPtr font;
  UINT fontDpi = 0;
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

// Sizes at 96 DPI; the window scales them to its own.
int Scaled(int value) { return ScaleForDpi(value, g_main.dpi); }

// ---- Creation ---------------------------------------------------------------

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

// Before the controls of a new window exist: no control uses an older font
// any more.
void PrepareFont() {
  if (g_main.font && g_main.fontDpi == g_main.dpi) return;
  g_main.font = MakeMessageFont(g_main.dpi);
  g_main.fontDpi = g_main.dpi;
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
  if (tooltip != nullptr) SendMessageW(tooltip, TTM_SETMAXTIPWIDTH, 0, Scaled(kTooltipWidth));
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

// The names of the controls whose names never change; the status and
// activity lines, Stop, Repeat and the quick text buttons are named with
// what they show (ui/StatusLines, ui/QuickTexts).
struct FixedName {
  int id;
  const wchar_t* name;
  const wchar_t* shortcut;
};
constexpr FixedName kFixedNames[] = {
    {IDC_VOICE_COMBO, L"Voice", L"Alt+V"},
    {IDC_MENU_BUTTON, L"Parlix menu", L"Alt+M"},
    {IDC_HISTORY_LOG, L"History of spoken texts", L""},
    {IDC_CLEAR_LOG_BUTTON, L"Clear log", L""},
    {IDC_INPUT_BOX, L"Text to speak", L""},
    {IDC_SEND_BUTTON, L"Send", L""},
    {IDC_SEND_ON_ENTER_CHECK, L"Enter to send", L""},
    {IDC_SIDETONE_CHECK, L"Sidetone", L""},
    {IDC_SIDETONE_SLIDER, L"Sidetone level", L""},
};

void NameFixedControls() {
  for (const FixedName& fixed : kFixedNames) {
    SetAccessibleName(MainWindowControl(fixed.id), fixed.name, fixed.shortcut);
  }
}

// Creation order is also the tab order, which follows the reading order of
// the window: top row, history, the row of Clear log, Repeat and Stop, the
// quick text row, the input box with Send, the bottom row.
void CreateControls() {
  constexpr DWORD kLineStyle = SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_ENDELLIPSIS;
  CreateControl(L"COMBOBOX", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, IDC_VOICE_COMBO);
  CreateControl(L"STATIC", StatusText().c_str(), kLineStyle, 0, IDC_STATUS_LABEL);
  CreateButton(L"...", WS_TABSTOP, IDC_MENU_BUTTON);
  HWND log = CreateControl(L"EDIT", L"",
                           ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY | WS_VSCROLL | WS_TABSTOP,
                           WS_EX_CLIENTEDGE, IDC_HISTORY_LOG);
  if (log != nullptr) SetUpHistoryLog(log);
  CreateControl(L"STATIC", L"", kLineStyle, 0, IDC_ACTIVITY_LABEL);
  CreateButton(L"Clear log", WS_TABSTOP, IDC_CLEAR_LOG_BUTTON);
  CreateButton(L"Repeat", WS_TABSTOP, IDC_REPEAT_BUTTON);
  CreateButton(L"Stop", WS_TABSTOP, IDC_STOP_BUTTON);
  g_main.controls.quickTextTooltip = CreateQuickTextTooltip();
  CreateQuickTextButtons();
  CreatePredictionRow(g_main.controls.window, g_main.font.get());
  HWND input = CreateControl(
      L"EDIT", L"", ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_TABSTOP,
      WS_EX_CLIENTEDGE, IDC_INPUT_BOX);
  if (input != nullptr) SubclassInputBox(input);
  CreateButton(L"Send", WS_TABSTOP, IDC_SEND_BUTTON);
  const Settings& settings = CurrentSettings();
  SetCheck(CreateButton(L"[Enter] to send", BS_AUTOCHECKBOX | WS_TABSTOP, IDC_SEND_ON_ENTER_CHECK),
           settings.SendOnEnter);
  SetCheck(CreateButton(L"Sidetone", BS_AUTOCHECKBOX | WS_TABSTOP, IDC_SIDETONE_CHECK),
           settings.Sidetone);
  HWND slider =
      CreateControl(TRACKBAR_CLASSW, L"", TBS_NOTICKS | WS_TABSTOP, 0, IDC_SIDETONE_SLIDER);
  if (slider != nullptr) SetUpSidetoneSlider(slider);
  NameFixedControls();
  ShowStatusLine();
  FillVoiceCombo();
  UpdateActivityLine();
  LayoutMainWindow();
  StartKeyboardNavigation();
}

// Repairs a stored placement that is too small or lies outside the virtual
// screen, so the window always opens where it can be seen. The limits and
// defaults are sizes at 96 DPI, scaled to `dpi`.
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
  // No window yet to ask: the screens' DPI.
  const UINT dpi = SystemDpi();
  ChangeSettings([dpi](Settings& settings) { RepairPlacement(settings, dpi); });
  const Settings& s = CurrentSettings();
  HWND window = CreateWindowExW(WS_EX_APPWINDOW | WS_EX_CONTROLPARENT, kMainWindowClass, kTitle,
                                WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, s.X, s.Y, s.Width, s.Height,
                                nullptr, nullptr, GetOwnModule(), nullptr);
  if (window == nullptr) return;
  g_main.controls.window = window;
  g_main.dpi = WindowDpi(window);
  PrepareFont();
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
  g_main.dpi = WindowDpi(window);
  PrepareFont();
  CreateControls();
  ShowWindow(window, SW_SHOW);
  BringWindowToTop(window);
}

// ---- Layout and DPI -------------------------------------------------------------

void ShowQuickTextRow(bool shown) {
  for (size_t i = 0; i < QuickTextCount; ++i) {
    HWND button = MainWindowControl(IDC_QUICK_TEXT_FIRST + static_cast<int>(i));
    if (button != nullptr) ShowWindow(button, shown ? SW_SHOWNA : SW_HIDE);
  }
}

struct FontChange {
  HFONT font;
};

BOOL CALLBACK SetChildFont(HWND child, LPARAM change) {
  SendMessageW(child, WM_SETFONT,
               reinterpret_cast<WPARAM>(reinterpret_cast<FontChange*>(change)->font), TRUE);
  return TRUE;
}

// The window now shows at `dpi`: a font of that size for every control, the
// layout again.
void ApplyDpi(UINT dpi) {
  if (g_main.controls.window == nullptr || dpi == g_main.dpi) return;
  g_main.dpi = dpi;
  FontPtr font = MakeMessageFont(dpi);
  if (font) {
    // The controls let go of the old font before it is deleted.
    FontChange change{font.get()};
    EnumChildWindows(g_main.controls.window, &SetChildFont, reinterpret_cast<LPARAM>(&change));
    g_main.font = std::move(font);
    g_main.fontDpi = dpi;
  }
  if (HWND tooltip = g_main.controls.quickTextTooltip) {
    SendMessageW(tooltip, TTM_SETMAXTIPWIDTH, 0, Scaled(kTooltipWidth));
  }
  LayoutMainWindow();
}

// A free-standing window moved to a screen of another DPI: the new font and
// layout, then the size the system suggests.
void OnDpiChanged(HWND window, UINT dpi, const RECT* suggested) {
  if (window != g_main.controls.window) return;
  ApplyDpi(dpi);  // first, so that the new size meets the new minimum size
  if (suggested != nullptr) {
    SetWindowPos(window, nullptr, suggested->left, suggested->top,
                 suggested->right - suggested->left, suggested->bottom - suggested->top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// ---- Commands ---------------------------------------------------------------

void ShowMainMenu() {
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  const auto checked = [](bool on) { return static_cast<UINT>(on ? MF_CHECKED : MF_UNCHECKED); };
  const Settings& settings = CurrentSettings();
  AppendMenuW(menu, MF_STRING, IDM_SETTINGS, L"Settings...");
  AppendMenuW(menu, MF_STRING, IDM_CONVERSATION, L"Conversation...");
  AppendMenuW(menu, MF_STRING, IDM_SPEAK_GREETING, L"Speak greeting");
  AppendMenuW(menu, MF_STRING, IDM_CLEAR_LOG, L"Clear log");
  if (g_main.embedParent == nullptr) {
    AppendMenuW(menu, MF_STRING | checked(settings.AlwaysOnTop), IDM_ALWAYS_ON_TOP,
                L"Always on top");
  }
  AppendMenuW(menu, MF_STRING | checked(settings.ShowVoiceInHistory), IDM_SHOW_VOICE_NAME,
              L"Show voice name in log");
  AppendMenuW(menu, MF_STRING | checked(settings.ShowQuickTexts), IDM_SHOW_QUICK_TEXTS,
              L"Show quick text buttons");
  AppendMenuW(menu, MF_STRING, IDM_FORGET_LEARNED, L"Forget what Parlix learned");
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
    case IDC_INPUT_BOX:
      if (notification != EN_CHANGE) return false;
      NoteInputChanged();
      return true;
    case IDC_MENU_BUTTON: ShowMainMenu(); return true;
    // The commands that act on what is spoken leave the keyboard where the
    // user types; a disabled button would otherwise keep it.
    case IDC_REPEAT_BUTTON: RepeatLast(); FocusInputBox(); return true;
    case IDC_STOP_BUTTON: StopSpeaking(); FocusInputBox(); return true;
    case IDC_SEND_BUTTON: SendInputText(); FocusInputBox(); return true;
    case IDC_SEND_ON_ENTER_CHECK: {
      const bool on = IsChecked(MainWindowControl(IDC_SEND_ON_ENTER_CHECK));
      ChangeSettings([on](Settings& s) { s.SendOnEnter = on; });
      return true;
    }
    case IDC_SIDETONE_CHECK: OnSidetoneCheck(); return true;
    case IDC_CLEAR_LOG_BUTTON:
    case IDM_CLEAR_LOG: ClearHistory(); FocusInputBox(); return true;
    // After a dialog the focus goes back to the input box (of a window made
    // anew when the settings moved it).
    case IDM_SETTINGS: ShowSettingsDialog(g_main.controls.window); FocusInputBox(); return true;
    case IDM_ALWAYS_ON_TOP:
      ToggleSetting(&Settings::AlwaysOnTop);
      ApplyAlwaysOnTop();
      return true;
    case IDM_SHOW_VOICE_NAME: ToggleSetting(&Settings::ShowVoiceInHistory); return true;
    case IDM_SHOW_QUICK_TEXTS:
      ToggleSetting(&Settings::ShowQuickTexts);
      LayoutMainWindow();
      return true;
    case IDM_ABOUT: ShowAboutBox(); FocusInputBox(); return true;
    case IDM_CONVERSATION: EditConversationSettings(); FocusInputBox(); return true;
    case IDM_SPEAK_GREETING: SpeakGreeting(); FocusInputBox(); return true;
    case IDM_FORGET_LEARNED: AskToForgetLearned(g_main.controls.window); FocusInputBox(); return true;
    default:
      break;
  }
  if (id >= IDC_QUICK_TEXT_FIRST && id < IDC_QUICK_TEXT_FIRST + QuickTextCount) {
    ClickQuickText(id - IDC_QUICK_TEXT_FIRST);
    return true;
  }
  return OnPredictionRowCommand(id, notification);
}

// ---- Messages ---------------------------------------------------------------

void OnDestroy(HWND window) {
  if (window != g_main.controls.window) return;
  StopKeyboardNavigation();
  ReleaseAccessibleNames();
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

void OnGetMinMaxInfo(HWND window, MINMAXINFO* info) {
  const UINT dpi = window == g_main.controls.window ? g_main.dpi : WindowDpi(window);
  info->ptMinTrackSize = {ScaleForDpi(kMinTrackWidth, dpi), ScaleForDpi(kMinTrackHeight, dpi)};
}

bool IsEditOfTheWindow(HWND window) {
  return window != nullptr && (window == MainWindowControl(IDC_INPUT_BOX) ||
                               window == MainWindowControl(IDC_HISTORY_LOG));
}

// An edit's own menu (Undo, Cut, Copy, Paste, Delete, Select All), as its
// right click opens it. Edits answer the message themselves; the guard keeps
// one that handed it on to its parent from coming back here.
void ShowEditMenu(HWND edit) {
  static bool showing = false;
  if (showing) return;
  showing = true;
  SendMessageW(edit, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(edit), -1);
  showing = false;
}

// A quick text button has its own menu; from the keyboard (Shift+F10, the
// menu key) the input box and the history have their edit menus, and
// anywhere else the "..." button's menu opens (Alt+M names the window
// itself). A right click elsewhere opens nothing.
bool ShowContextMenu(HWND from, LPARAM lParam) {
  const int index = QuickTextButtonIndex(from);
  if (index >= 0) {
    ShowQuickTextMenu(index, lParam);
    return true;
  }
  if (lParam != -1 || from == nullptr ||
      (from != g_main.controls.window && !IsChild(g_main.controls.window, from))) {
    return false;
  }
  if (IsEditOfTheWindow(from)) {
    ShowEditMenu(from);
  } else {
    ShowMainMenu();
  }
  return true;
}

bool OnContextMenu(HWND from, LPARAM lParam) {
  const bool shown = ShowContextMenu(from, lParam);
  KeyMenuClosed();
  return shown;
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
    case WM_GETMINMAXINFO:
      OnGetMinMaxInfo(window, reinterpret_cast<MINMAXINFO*>(lParam));
      return 0;
    case WM_SIZE:
      LayoutMainWindow();
      return 0;
    case WM_EXITSIZEMOVE:
      SaveWindowPlacement();
      return 0;
    case WM_CTLCOLORSTATIC:
      return OnCtlColorStatic(window, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam),
                              lParam);
    case WM_CONTEXTMENU:
      if (OnContextMenu(reinterpret_cast<HWND>(wParam), lParam)) return 0;
      break;
    case WM_SETFOCUS:
      // The window itself has no use for the keyboard (after activation, or
      // a click between the controls): the input box takes it.
      if (window == g_main.controls.window) FocusInputBox();
      return 0;
    case WM_DPICHANGED:
      OnDpiChanged(window, LOWORD(wParam), reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_DPICHANGED_AFTERPARENT:  // embedded: the host's window moved
      if (window == g_main.controls.window) ApplyDpi(WindowDpi(window));
      return 0;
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
  g_main.fontDpi = 0;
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
  const MainLayout layout = ComputeMainLayout(client.right - client.left,
                                              client.bottom - client.top, g_main.dpi,
                                              CurrentSettings().ShowQuickTexts,
                                              CurrentSettings().PredictionRow);
  for (const ControlPlace& place : layout.places) {
    if (HWND control = MainWindowControl(place.id)) {
      MoveWindow(control, place.x, place.y, place.width, place.height, TRUE);
    }
  }
  ShowQuickTextRow(layout.quickTextsShown);
  ShowPredictionRow(layout.predictionRowShown);
}

void FocusInputBox() {
  if (HWND input = MainWindowControl(IDC_INPUT_BOX)) SetFocus(input);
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
  // The host's window may have moved to a screen of another DPI.
  ApplyDpi(WindowDpi(g_main.controls.window));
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
