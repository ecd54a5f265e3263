#include "window/Commands.h"

#include "controls/KeyboardNavigation.h"
#include "controls/MainControls.h"
#include "conversation/Conversation.h"
#include "conversation/Events.h"
#include "conversation/History.h"
#include "dialogs/ConversationDialog.h"
#include "entry/QuickTexts.h"
#include "entry/TextEntry.h"
#include "entry/VoiceSelector.h"
#include "playback/CallState.h"
#include "playback/PlaybackController.h"
#include "resources/resource.h"
#include "settings/CurrentSettings.h"
#include "typing/Learning.h"
#include "typing/PredictionRow.h"
#include "window/ApplySettings.h"
#include "window/Embedding.h"
#include "window/MainWindow.h"
#include "window/Placement.h"

#include <commctrl.h>

namespace parlix {
namespace {

void ShowMainMenu() {
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  const auto checked = [](bool on) { return static_cast<UINT>(on ? MF_CHECKED : MF_UNCHECKED); };
  const Settings& settings = CurrentSettings();
  AppendMenuW(menu, MF_STRING, IDM_SETTINGS, L"Settings...");
  AppendMenuW(menu, MF_STRING, IDM_CONVERSATION, L"Conversation...");
  AppendMenuW(menu, MF_STRING, IDM_SPEAK_GREETING, L"Speak greeting");
  AppendMenuW(menu, MF_STRING, IDM_CLEAR_LOG, L"Clear log");
  if (!IsEmbedded()) {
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
  TrackPopupMenu(menu, TPM_RIGHTALIGN, button.right, button.bottom, 0, MainWindowHandle(),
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

// Flips one of the settings that the menu shows with a check mark.
void ToggleSetting(bool Settings::*field) {
  ChangeSettings([field](Settings& s) { s.*field = !(s.*field); });
}

int QuickTextButtonIndex(HWND window) {
  for (size_t i = 0; i < QuickTextCount; ++i) {
    const int id = IDC_QUICK_TEXT_FIRST + static_cast<int>(i);
    if (window != nullptr && MainWindowControl(id) == window) return static_cast<int>(i);
  }
  return -1;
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
  HWND window = MainWindowHandle();
  if (lParam != -1 || from == nullptr || (from != window && !IsChild(window, from))) {
    return false;
  }
  if (IsEditOfTheWindow(from)) {
    ShowEditMenu(from);
  } else {
    ShowMainMenu();
  }
  return true;
}

}  // namespace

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

bool OnMainCommand(WORD id, WORD notification) {
  switch (id) {
    case IDC_VOICE_COMBO:
      if (notification == CBN_SELCHANGE) OnVoiceSelected();
      return true;
    case IDC_INPUT_BOX:
      if (notification != EN_CHANGE) return false;
      OnInputChanged();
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
    case IDM_SETTINGS: ShowSettingsDialog(MainWindowHandle()); FocusInputBox(); return true;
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
    case IDM_CONVERSATION:
      EditConversationSettings();
      LayoutMainWindow();  // the row of predicted words shown or hidden
      FocusInputBox();
      return true;
    case IDM_SPEAK_GREETING: SpeakGreeting(); FocusInputBox(); return true;
    case IDM_FORGET_LEARNED: AskToForgetLearned(MainWindowHandle()); FocusInputBox(); return true;
    default:
      break;
  }
  if (id >= IDC_QUICK_TEXT_FIRST && id < IDC_QUICK_TEXT_FIRST + QuickTextCount) {
    ClickQuickText(id - IDC_QUICK_TEXT_FIRST);
    return true;
  }
  return OnPredictionRowCommand(id, notification);
}

bool OnMainContextMenu(HWND from, LPARAM lParam) {
  const bool shown = ShowContextMenu(from, lParam);
  KeyMenuClosed();
  return shown;
}

}  // namespace parlix
