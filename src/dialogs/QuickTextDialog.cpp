/*
 * Edits one quick text on a copy, which goes back to the caller only after OK. The state on the
 * caller's stack links the copy and the list of voices to the dialog procedure, which keeps its
 * address in DWLP_USER. Filling the voice list and reading it on OK share one row layout, and a
 * voice name that no longer matches a configured voice gets a row of its own, so that OK doesn't
 * lose it.
 */
#include "dialogs/QuickTextDialog.h"

#include "dialogs/DialogParts.h"
#include "resources/resource.h"
#include "util/text/TextUtil.h"
#include "util/WindowText.h"

#include <utility>

namespace parlix {
namespace {

constexpr wchar_t kCurrentVoiceRow[] = L"(current voice)";
constexpr wchar_t kMissingSuffix[] = L" (missing)";

struct QuickTextDialogState {
  QuickText* quickText;
  const std::vector<VoiceConfig>* voices;
  int missingRow;  // the " (missing)" row, or -1
};

// Searches from the end, so of several voices with the same name the last one is found.
int LastVoiceNamed(const std::vector<VoiceConfig>& voices, const std::string& name) {
  for (size_t i = voices.size(); i-- > 0;) {
    if (voices[i].Name == name) return static_cast<int>(i);
  }
  return -1;
}

void FillVoiceList(HWND dialog, QuickTextDialogState& state) {
  HWND list = GetDlgItem(dialog, IDC_QT_VOICE);
  const auto add = [list](const std::wstring& text) {
    return static_cast<int>(SendMessageW(list, CB_ADDSTRING, 0,
                                         reinterpret_cast<LPARAM>(text.c_str())));
  };
  // Row 0 is the current voice, row i + 1 is voices[i], and a missing name comes last.
  // OnQuickTextOk relies on this order.
  add(kCurrentVoiceRow);
  for (const VoiceConfig& voice : *state.voices) add(Utf8ToWide(voice.Name));
  const std::string& name = state.quickText->Voice;
  int selected = 0;
  if (!name.empty()) {
    const int found = LastVoiceNamed(*state.voices, name);
    if (found >= 0) {
      selected = found + 1;
    } else {
      state.missingRow = add(Utf8ToWide(name) + kMissingSuffix);
      selected = state.missingRow;
    }
  }
  SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

BOOL OnInitQuickTextDialog(HWND dialog, QuickTextDialogState* state) {
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
  SetDlgItemTextW(dialog, IDC_QT_CAPTION, Utf8ToWide(state->quickText->Caption).c_str());
  SetDlgItemTextW(dialog, IDC_QT_TEXT, WithCrLf(Utf8ToWide(state->quickText->Text)).c_str());
  FillVoiceList(dialog, *state);
  // An empty quick text starts in the text field, a filled one in the caption.
  SetFocus(GetDlgItem(dialog, state->quickText->Text.empty() ? IDC_QT_TEXT : IDC_QT_CAPTION));
  return FALSE;  // the focus is set
}

void OnQuickTextOk(HWND dialog, QuickTextDialogState& state) {
  QuickText& q = *state.quickText;
  q.Caption = WideToUtf8(TrimBlanks(DialogItemText(dialog, IDC_QT_CAPTION)));
  // The record keeps LF line ends while the edit field works with CR LF; OnInitQuickTextDialog
  // converts the other way.
  q.Text = WideToUtf8(WithoutCarriageReturns(TrimBlanks(DialogItemText(dialog, IDC_QT_TEXT))));
  const LRESULT row = SendDlgItemMessageW(dialog, IDC_QT_VOICE, CB_GETCURSEL, 0, 0);
  const size_t voiceCount = state.voices->size();
  // With three voices, row 2 gives voices[1]; row 0, or -1 for no selection, clears the name, and
  // row 4 does neither.
  if (row >= 1 && static_cast<size_t>(row) <= voiceCount) {
    q.Voice = (*state.voices)[static_cast<size_t>(row) - 1].Name;
  } else if (row <= 0) {
    q.Voice.clear();
  }  // the " (missing)" row keeps the name as it was
  EndDialog(dialog, IDOK);
}

INT_PTR CALLBACK QuickTextDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    // Still null during WM_INITDIALOG, so that case takes the pointer from lParam.
    auto* state = reinterpret_cast<QuickTextDialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
      case WM_INITDIALOG:
        return OnInitQuickTextDialog(dialog, reinterpret_cast<QuickTextDialogState*>(lParam));
      case WM_COMMAND: return OnOkOrCancel(dialog, wParam, state, &OnQuickTextOk);
      default: return FALSE;
    }
  } catch (...) {
    return CancelAfterError(dialog, "quick text dialog");
  }
}

}  // namespace

bool RunQuickTextDialog(HINSTANCE instance, HWND owner, QuickText& quickText,
                        const std::vector<VoiceConfig>& voices) {
  QuickText copy = quickText;
  QuickTextDialogState state{&copy, &voices, -1};
  const INT_PTR result = DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_QUICKTEXT), owner,
                                         &QuickTextDialogProc, reinterpret_cast<LPARAM>(&state));
  if (result != IDOK) return false;
  quickText = std::move(copy);
  return true;
}

}  // namespace parlix
