/*
 * Shows the quick texts held in the settings on their buttons and carries out what a click or the
 * context menu asks of them: speaking, inserting, editing or clearing. Buttons and settings
 * entries are matched by a zero-based index, which is checked again in each operation because the
 * settings record can be replaced while a dialog runs. An edit or a clear first changes the
 * settings, then redraws the button from them, renews the prepared speech and saves, and that
 * order matters since the redraw reads the current settings.
 */
#include "entry/QuickTexts.h"

#include "controls/AccessibleNames.h"
#include "controls/ControlNames.h"
#include "controls/MainControls.h"
#include "conversation/Events.h"
#include "conversation/History.h"
#include "conversation/ahead/PreparedSpeech.h"
#include "conversation/SpeakRequests.h"
#include "dialogs/QuickTextDialog.h"
#include "resources/resource.h"
#include "settings/CurrentSettings.h"
#include "settings/SettingsFile.h"
#include "util/Log.h"
#include "util/PathUtil.h"
#include "util/RunningPlugin.h"
#include "util/text/TextUtil.h"
#include "util/WindowText.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace parlix {
namespace {

constexpr size_t kCaptionLimit = 11;  // longer texts are cut to 9 units and "..."
constexpr size_t kCaptionCut = 9;
// The shortcut line needs at most 20 units, even with a ten-digit number and the terminator.
constexpr size_t kShortcutChars = 32;
constexpr UINT kToolInfoSize = 44;

bool ValidIndex(int index) {
  return index >= 0 && static_cast<size_t>(index) < CurrentSettings().QuickTexts.size();
}

// Null when `index` names no quick text. Not to be kept across a dialog: the
// settings may be replaced meanwhile.
const QuickText* QuickTextAt(int index) {
  return ValidIndex(index) ? &CurrentSettings().QuickTexts[static_cast<size_t>(index)] : nullptr;
}

// Checks the index again because the list may have become shorter while the dialog was open; the
// edit is then dropped.
void SetQuickText(int index, QuickText quickText) {
  if (!ValidIndex(index)) return;
  ChangeSettings([index, &quickText](Settings& s) {
    s.QuickTexts[static_cast<size_t>(index)] = std::move(quickText);
  });
}

// Bounded by the number of buttons, whereas QuickTextAt is bounded by the settings list. The two
// can differ, so callers that need both test both.
HWND ButtonAt(int index) {
  if (index < 0 || static_cast<size_t>(index) >= QuickTextCount) return nullptr;
  return MainWindowControl(IDC_QUICK_TEXT_FIRST + index);
}

void UpdateTip(HWND button, const std::wstring& tip) {
  TTTOOLINFOW tool = {};
  tool.cbSize = kToolInfoSize;
  tool.hwnd = MainWindowHandle();
  // The tooltip control finds the tool by window and id together, so both must equal the values it
  // was registered with.
  tool.uId = reinterpret_cast<UINT_PTR>(button);
  tool.lpszText = const_cast<wchar_t*>(tip.c_str());
  SendMessageW(QuickTextTooltip(), TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

// A failure is logged there; the edit stays in memory until the next save.
void SaveAfterEdit() { SaveSettings(CurrentSettings(), CurrentPaths().configPath); }

}  // namespace

// A caption set by the user is used uncut. Otherwise "Good morning", 12 units, becomes "Good
// morn...", while the 11 units of "How are you" stay whole. Tabs and line breaks turn into blanks
// one for one, so CR LF gives two.
std::wstring QuickTextCaption(const QuickText& quickText) {
  if (!quickText.Caption.empty()) return Utf8ToWide(quickText.Caption);
  std::wstring caption = Utf8ToWide(quickText.Text);
  for (wchar_t& c : caption) {
    if (c == L'\t' || c == L'\n' || c == L'\r') c = L' ';
  }
  if (caption.size() > kCaptionLimit) caption = caption.substr(0, kCaptionCut) + L"...";
  if (caption.empty()) caption = L"+";
  return caption;
}

// For the text "Hi" with the voice "Amy" at index 0, the lines are "Hi", "(Amy)" and "[Ctrl+1]".
std::wstring QuickTextTip(const QuickText& quickText, size_t index) {
  if (quickText.Text.empty()) return L"Empty - click to define text";
  wchar_t shortcut[kShortcutChars];
  FormatWideText(shortcut, kShortcutChars, L"\r\n[Ctrl+%u]", static_cast<unsigned>(index + 1));
  std::wstring tip = Utf8ToWide(quickText.Text);
  if (!quickText.Voice.empty()) tip += L"\r\n(" + Utf8ToWide(quickText.Voice) + L")";
  return tip + shortcut;
}

void RefreshQuickTextButton(int index) {
  HWND button = ButtonAt(index);
  const QuickText* quickText = QuickTextAt(index);
  if (button == nullptr || quickText == nullptr) return;
  SetWindowTextW(button, QuickTextCaption(*quickText).c_str());
  SetAccessibleName(button, QuickTextButtonName(*quickText),
                    QuickTextButtonShortcut(static_cast<size_t>(index)));
  if (QuickTextTooltip() != nullptr) {
    UpdateTip(button, QuickTextTip(*quickText, static_cast<size_t>(index)));
  }
}

void ClickQuickText(unsigned index) {
  const int i = static_cast<int>(index);
  const QuickText* quickText = QuickTextAt(i);
  if (quickText == nullptr) return;
  // A button without text opens the dialog whatever the click setting says, as there is nothing to
  // send or insert.
  if (quickText->Text.empty()) {
    EditQuickText(i);
  } else if (CurrentSettings().QuickTextClickSends) {
    SendQuickText(i);
  } else {
    InsertQuickText(i);
  }
  FocusInputBox();  // a click leaves the keyboard where the user types
}

void SendQuickText(int index) {
  const QuickText* quickText = QuickTextAt(index);
  if (quickText == nullptr) return;
  // -1 stands for no voice of its own, the value typed text is spoken with too. The voice is
  // looked up by name at each sending, and an unknown one ends here, before OnTextSent, so that
  // nothing counts as sent.
  int voice = -1;
  if (!quickText->Voice.empty()) {
    voice = FindVoiceByName(CurrentSettings(), quickText->Voice);
    if (voice < 0) {
      AppendHistoryError("voice \"" + quickText->Voice + "\" of quick text button not found");
      return;
    }
  }
  OnTextSent();
  SpeakText(Utf8ToWide(quickText->Text), voice);
}

void InsertQuickText(int index) {
  const QuickText* quickText = QuickTextAt(index);
  HWND input = MainWindowControl(IDC_INPUT_BOX);
  if (quickText == nullptr || input == nullptr) return;
  // A multiline edit control breaks lines only at CR LF. The text replaces the selection, or goes
  // in at the caret when nothing is selected, and TRUE lets the user undo it.
  const std::wstring text = WithCrLf(Utf8ToWide(quickText->Text));
  SendMessageW(input, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
  SetFocus(input);
}

// The dialog works on copies: while it runs, the host's settings entry can
// replace the whole settings record, so nothing may point into it across the
// dialog's message loop. The voice list stays the one the dialog shows.
void EditQuickText(int index) {
  const QuickText* current = QuickTextAt(index);
  if (current == nullptr) return;
  QuickText edited = *current;
  const std::vector<VoiceConfig> voices = CurrentSettings().Voices;
  // `current` must not be used from here on. When the dialog returns false, neither the settings
  // nor the file are touched.
  if (!RunQuickTextDialog(GetOwnModule(), MainWindowHandle(), edited, voices)) return;
  SetQuickText(index, std::move(edited));
  RefreshQuickTextButton(index);
  PrepareQuickTexts();
  SaveAfterEdit();
}

void ClearQuickText(int index) {
  if (!ValidIndex(index)) return;
  SetQuickText(index, QuickText());
  RefreshQuickTextButton(index);
  PrepareQuickTexts();
  SaveAfterEdit();
}

void ShowQuickTextMenu(int index, LPARAM lParam) {
  const QuickText* quickText = QuickTextAt(index);
  HWND button = ButtonAt(index);
  if (quickText == nullptr || button == nullptr) return;
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  // Sending, inserting and clearing are greyed out for an empty text, which leaves editing as the
  // way to fill the button.
  const UINT needsText = quickText->Text.empty() ? MF_GRAYED : MF_ENABLED;
  const auto checked = [](bool on) { return static_cast<UINT>(on ? MF_CHECKED : MF_UNCHECKED); };
  AppendMenuW(menu, MF_STRING | needsText, IDM_QUICK_SEND, L"Send");
  AppendMenuW(menu, MF_STRING | needsText, IDM_QUICK_INSERT, L"Insert into input field");
  AppendMenuW(menu, MF_STRING, IDM_QUICK_EDIT, L"Edit...");
  AppendMenuW(menu, MF_STRING | needsText, IDM_QUICK_CLEAR, L"Clear");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING | checked(CurrentSettings().QuickTextClickSends),
              IDM_QUICK_CLICK_SENDS, L"Click sends immediately");
  AppendMenuW(menu, MF_STRING | checked(CurrentSettings().ShowQuickTexts), IDM_SHOW_QUICK_TEXTS,
              L"Show quick text buttons");
  POINT at;
  if (lParam == -1) {  // the menu key or Shift+F10
    RECT rect;
    GetWindowRect(button, &rect);
    at = {rect.left, rect.bottom};
  } else {
    // Screen coordinates are negative on a monitor left of or above the primary one: the word
    // 0xFF38 has to become -200, not 65336.
    at = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  }
  // TPM_RETURNCMD hands the choice back here instead of posting WM_COMMAND, so `index` is still
  // known when it is carried out. A dismissed menu returns 0 and falls to the default case.
  // `quickText` is not used after the menu's message loop; the commands look the entry up again.
  const UINT command = static_cast<UINT>(TrackPopupMenu(
      menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, MainWindowHandle(), nullptr));
  DestroyMenu(menu);
  switch (command) {
    case IDM_SHOW_QUICK_TEXTS:  // the main menu's command
      SendMessageW(MainWindowHandle(), WM_COMMAND, IDM_SHOW_QUICK_TEXTS, 0);
      break;
    case IDM_QUICK_CLICK_SENDS:
      ChangeSettings([](Settings& s) { s.QuickTextClickSends = !s.QuickTextClickSends; });
      break;
    case IDM_QUICK_SEND: SendQuickText(index); FocusInputBox(); break;
    case IDM_QUICK_INSERT: InsertQuickText(index); break;  // puts the focus there itself
    case IDM_QUICK_EDIT: EditQuickText(index); FocusInputBox(); break;
    case IDM_QUICK_CLEAR: ClearQuickText(index); FocusInputBox(); break;
    default:
      break;
  }
}

}  // namespace parlix
