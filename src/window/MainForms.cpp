/*
 * Builds the child controls of the main window and prepares their look and first contents, for the
 * free-standing and the embedded form alike. CreateControls drives the work: it makes the controls
 * one after another through CreateControl, fills them from the settings, history and status, names
 * them, and ends with the layout and the keyboard navigation. It needs SetMainWindowHandle and
 * TakeDpiOf to have run, because the parent handle and the font are read from that shared state.
 */
#include "window/MainForms.h"

#include "controls/AccessibleNames.h"
#include "controls/KeyboardNavigation.h"
#include "controls/MainControls.h"
#include "conversation/History.h"
#include "conversation/StatusLines.h"
#include "entry/QuickTexts.h"
#include "entry/TextEntry.h"
#include "entry/VoiceSelector.h"
#include "resources/resource.h"
#include "settings/CurrentSettings.h"
#include "typing/PredictionRow.h"
#include "util/PathUtil.h"
#include "window/MainWindow.h"
#include "window/WindowDpi.h"

#include <commctrl.h>

namespace parlix {
namespace {

// The bytes of TTTOOLINFOW without its last field, lpReserved, in a 32-bit build: 16 for the first
// four fields, 16 for the rectangle, 12 for the instance, text and lParam. Older common controls
// refuse the longer structure.
constexpr UINT kToolInfoSize = 44;

// Each control starts as 10 by 10 pixels in the corner, since LayoutMainWindow gives it its real
// place. The id travels in the menu parameter, as Windows expects for a child window, and is how
// MainWindowControl finds the control later.
HWND CreateControl(const wchar_t* className, const wchar_t* text, DWORD style, DWORD exStyle,
                   int id) {
  HWND control = CreateWindowExW(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0,
                                 10, 10, MainWindowHandle(),
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetOwnModule(),
                                 nullptr);
  // Without a message font the control keeps the system's default one. No redraw is asked for, as
  // the layout is still to come.
  if (control != nullptr && MainWindowFont() != nullptr) {
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(MainWindowFont()), FALSE);
  }
  return control;
}

HWND CreateButton(const wchar_t* text, DWORD style, int id) {
  return CreateControl(L"BUTTON", text, style, 0, id);
}

// A limit of zero raises the edit control's default limit to its maximum. The caret must be at the
// end before EM_SCROLLCARET, which scrolls to the caret and so shows the end of the log instead of
// its start.
void SetUpHistoryLog(HWND log) {
  SendMessageW(log, EM_SETLIMITTEXT, 0, 0);
  SetWindowTextW(log, HistoryText().c_str());
  const int length = GetWindowTextLengthW(log);
  SendMessageW(log, EM_SETSEL, length, length);
  SendMessageW(log, EM_SCROLLCARET, 0, 0);
}

// TTS_NOPREFIX keeps an ampersand in a text visible, and TTS_ALWAYSTIP shows tips while the window
// is inactive. Setting a maximum width also lets long tips wrap; at 144 DPI the 400 becomes 600
// pixels. The main window owns the tooltip, so it is destroyed along with it.
HWND CreateQuickTextTooltip() {
  HWND tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                 WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                 MainWindowHandle(), nullptr, GetOwnModule(), nullptr);
  if (tooltip != nullptr) {
    SendMessageW(tooltip, TTM_SETMAXTIPWIDTH, 0, ScaledForWindow(kTooltipWidth));
  }
  return tooltip;
}

// The tool is identified by the button's handle (TTF_IDISHWND), and TTF_SUBCLASS lets the tooltip
// watch the button's mouse messages itself, so no message has to be relayed.
void AddQuickTextTool(HWND button) {
  TTTOOLINFOW tool = {};
  tool.cbSize = kToolInfoSize;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = MainWindowHandle();
  tool.uId = reinterpret_cast<UINT_PTR>(button);
  tool.lpszText = const_cast<wchar_t*>(L"");
  SendMessageW(QuickTextTooltip(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

// The ids run on from IDC_QUICK_TEXT_FIRST without gaps, and ShowQuickTextRow relies on the same
// numbering. A missing tooltip costs only the tips; the buttons are still made.
void CreateQuickTextButtons() {
  for (size_t i = 0; i < QuickTextCount; ++i) {
    HWND button = CreateButton(L"", WS_TABSTOP, IDC_QUICK_TEXT_FIRST + static_cast<int>(i));
    if (button != nullptr && QuickTextTooltip() != nullptr) AddQuickTextTool(button);
    RefreshQuickTextButton(static_cast<int>(i));
  }
}

// The range goes first because the trackbar clamps a position to its current range. The slider is
// visible only while sidetone is on.
void SetUpSidetoneSlider(HWND slider) {
  SendMessageW(slider, TBM_SETRANGE, FALSE, MAKELPARAM(kMinSidetoneLevel, kMaxSidetoneLevel));
  SendMessageW(slider, TBM_SETPAGESIZE, 0, 10);
  SendMessageW(slider, TBM_SETPOS, TRUE, CurrentSettings().SidetoneLevel);
  ShowWindow(slider, CurrentSettings().Sidetone ? SW_SHOW : SW_HIDE);
}

// The names of the controls whose names never change; the status and
// activity lines, Stop, Repeat and the quick text buttons are named with
// what they show (conversation/StatusLines, entry/QuickTexts).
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

}  // namespace

// Takes null, so the result of CreateButton can be passed on unchecked. BM_SETCHECK sends no
// BN_CLICKED, so setting a box from the settings does not run its command.
void SetCheck(HWND checkBox, bool on) {
  if (checkBox != nullptr) SendMessageW(checkBox, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Creation order is also the tab order, which follows the reading order of
// the window: top row, history, the row of Clear log, Repeat and Stop, the
// quick text row, the input box with Send, the bottom row.
void CreateControls() {
  // One line cut off with an ellipsis when too long; SS_NOPREFIX shows an ampersand as it is
  // instead of underlining the next letter.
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
  // Has to come before the buttons, which register themselves with the stored tooltip as they are
  // made.
  SetQuickTextTooltip(CreateQuickTextTooltip());
  CreateQuickTextButtons();
  // Made here so that the prediction row falls between the quick texts and the input box in the
  // tab order.
  CreatePredictionRow(MainWindowHandle(), MainWindowFont());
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
  // The names are attached by id, so this has to wait until the controls in the table exist.
  NameFixedControls();
  ShowStatusLine();
  FillVoiceCombo();
  UpdateActivityLine();
  // The first layout that takes effect: LayoutMainWindow returns early for any WM_SIZE that
  // arrives before the input box exists.
  LayoutMainWindow();
  SetAltDigitHandler(&TakePredictionRowKey);
  StartKeyboardNavigation();
}

// LR_SHARED leaves the icons in the system's hands: nothing here may destroy them, and remaking
// the window does not leak them. An icon that fails to load is skipped.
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

// The null test matters, since a lookup that finds no log would otherwise match a null control.
// Other static controls get the default colours.
LRESULT OnCtlColorStatic(HWND window, HDC dc, HWND control, LPARAM lParam) {
  // The read-only log asks like a static control; it should look like an edit.
  if (control == nullptr || control != MainWindowControl(IDC_HISTORY_LOG)) {
    return DefWindowProcW(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), lParam);
  }
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  // The brush fills the area around the text and so has to match the background colour set above.
  // It belongs to the system and must not be deleted.
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
}

}  // namespace parlix
