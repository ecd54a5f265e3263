/*
 * Lets the user edit the conversation settings in a modal dialog and applies them after OK.
 * EditConversationSettings copies the current record; RunConversationDialog edits a further copy,
 * whose address travels through the creation parameter into the dialog's DWLP_USER slot. OnInit
 * fills the controls from that copy, and OnOk writes them back once the number is valid. After
 * IDOK the copy returns to the caller, and just this dialog's fields go into the live settings and
 * are saved.
 */
#include "dialogs/ConversationDialog.h"

#include "controls/MainControls.h"
#include "dialogs/DialogParts.h"
#include "dialogs/SettingsEdits.h"
#include "resources/resource.h"
#include "settings/CurrentSettings.h"
#include "settings/SettingsFile.h"
#include "util/Log.h"
#include "util/PathUtil.h"
#include "util/RunningPlugin.h"
#include "util/text/TextUtil.h"
#include "util/WindowText.h"

#include <string>

namespace parlix {
namespace {

constexpr wchar_t kWarningCaption[] = L"Parlix";
constexpr wchar_t kHoldSecondsWarning[] = L"Hold phrase after: 0 (off) or 5...120 seconds";

// Drives showing, reading and the final take-over in EditConversationSettings, so a row added here
// is carried through all three.
const CheckField kChecks[] = {
    {IDC_CONV_GREET_ON_CALL, &Settings::GreetOnCall},
    {IDC_CONV_TYPING_CUE, &Settings::TypingCue},
    {IDC_CONV_SPEAK_EACH_SENTENCE, &Settings::SpeakEachSentence},
    {IDC_CONV_PREDICTION_ROW, &Settings::PredictionRow},
};

struct TextField {
  int id;
  std::string Settings::*field;
};
const TextField kTexts[] = {
    {IDC_CONV_GREETING, &Settings::Greeting},
    {IDC_CONV_HOLD_PHRASE, &Settings::HoldPhrase},
};

BOOL OnInit(HWND dialog, Settings* edited) {
  // Stored before the controls are filled; until then the slot is null, and OnOkOrCancel ignores
  // OK.
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(edited));
  ShowCheckFields(dialog, kChecks, *edited);
  for (const TextField& text : kTexts) {
    SetDlgItemTextW(dialog, text.id, WithCrLf(Utf8ToWide(edited->*text.field)).c_str());
  }
  SetDlgItemTextW(dialog, IDC_CONV_HOLD_SECONDS,
                  std::to_wstring(edited->HoldPhraseSeconds).c_str());
  return TRUE;  // the focus goes to the first field
}

void OnOk(HWND dialog, Settings& edited) {
  const int32_t seconds =
      ReadNumberText(DialogItemText(dialog, IDC_CONV_HOLD_SECONDS), kHoldPhraseOff);
  // Checked before anything is written, so a rejected number leaves the edited record as it was.
  if (!IsValidHoldPhraseSeconds(seconds)) {
    MessageBoxW(dialog, kHoldSecondsWarning, kWarningCaption, MB_ICONWARNING);
    SetFocus(GetDlgItem(dialog, IDC_CONV_HOLD_SECONDS));
    return;  // the dialog stays open
  }
  edited.HoldPhraseSeconds = seconds;
  ReadCheckFields(dialog, kChecks, edited);
  for (const TextField& text : kTexts) {
    // The way back from OnInit: the ends are trimmed, the carriage returns go, and the text
    // becomes UTF-8 again.
    edited.*text.field =
        WideToUtf8(WithoutCarriageReturns(TrimBlanks(DialogItemText(dialog, text.id))));
  }
  EndDialog(dialog, IDOK);
}

INT_PTR CALLBACK ConversationDialogProc(HWND dialog, UINT message, WPARAM wParam,
                                        LPARAM lParam) {
  try {
    auto* edited = reinterpret_cast<Settings*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
      case WM_INITDIALOG: return OnInit(dialog, reinterpret_cast<Settings*>(lParam));
      case WM_COMMAND: return OnOkOrCancel(dialog, wParam, edited, &OnOk);
      default: return FALSE;
    }
  } catch (...) {
    return CancelAfterError(dialog, "conversation dialog");
  }
}

}  // namespace

bool RunConversationDialog(HINSTANCE instance, HWND owner, Settings& settings) {
  Settings copy = settings;
  const INT_PTR result =
      DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_CONVERSATION), owner,
                      &ConversationDialogProc, reinterpret_cast<LPARAM>(&copy));
  // Cancel, a caught exception and a dialog that could not be created (-1 or 0) all end here, with
  // the caller's record untouched.
  if (result != IDOK) return false;
  settings = std::move(copy);
  return true;
}

// The dialog works on a copy: the host's settings entry can replace the
// record while it runs, so only its own fields are taken over afterwards.
void EditConversationSettings() {
  Settings edited = CurrentSettings();
  if (!RunConversationDialog(GetOwnModule(), MainWindowHandle(), edited)) return;
  ChangeSettings([&edited](Settings& s) {
    for (const CheckField& check : kChecks) s.*check.field = edited.*check.field;
    for (const TextField& text : kTexts) s.*text.field = edited.*text.field;
    s.HoldPhraseSeconds = edited.HoldPhraseSeconds;
  });
  SaveSettings(CurrentSettings(), CurrentPaths().configPath);  // a failure is logged
}

}  // namespace parlix
