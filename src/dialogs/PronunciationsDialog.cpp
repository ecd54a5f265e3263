/*
 * Edits the list of pronunciations as plain text in one field, on a copy that replaces the
 * caller's list only after OK. The dialog procedure fills the field from the copy at the start; OK
 * parses the text back into the copy, and a line that can't be read keeps the dialog open with a
 * message. PronunciationLines and ReadPronunciationLines are the two directions of one format, so
 * a change to either needs the matching change in the other.
 */
#include "dialogs/PronunciationsDialog.h"

#include "resources/resource.h"
#include "util/Log.h"
#include "util/text/TextUtil.h"
#include "util/WindowText.h"

namespace parlix {
namespace {

struct PronunciationsDialogState {
  std::vector<Pronunciation>* pronunciations = nullptr;
};

void OnOk(HWND dialog, PronunciationsDialogState& state) {
  // Parsed into a local list, because a failed read leaves the lines before the bad one in it; the
  // dialog's copy changes only after a full read.
  std::vector<Pronunciation> read;
  size_t badLine = 0;
  if (!ReadPronunciationLines(DialogItemText(dialog, IDC_PRON_LIST), read, badLine)) {
    wchar_t text[200];
    FormatWideText(text, 200,
                   L"Line %u needs the word, then \"=\", then how to say it, for example:\r\n"
                   L"Siobhan = Shivawn",
                   static_cast<unsigned>(badLine));
    MessageBoxW(dialog, text, L"Pronunciation line", MB_ICONWARNING);
    SetFocus(GetDlgItem(dialog, IDC_PRON_LIST));
    return;  // the dialog stays open
  }
  *state.pronunciations = std::move(read);
  EndDialog(dialog, IDOK);
}

INT_PTR CALLBACK PronunciationsDialogProc(HWND dialog, UINT message, WPARAM wParam,
                                          LPARAM lParam) {
  try {
    if (message == WM_INITDIALOG) {
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      const auto* state = reinterpret_cast<PronunciationsDialogState*>(lParam);
      SetDlgItemTextW(dialog, IDC_PRON_LIST, PronunciationLines(*state->pronunciations).c_str());
      return TRUE;
    }
    // Null until WM_INITDIALOG has stored the pointer, so messages that come earlier get the
    // default handling.
    auto* state =
        reinterpret_cast<PronunciationsDialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (message != WM_COMMAND || state == nullptr) return FALSE;
    switch (LOWORD(wParam)) {
      case IDOK: OnOk(dialog, *state); return TRUE;
      case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
      default: return FALSE;
    }
  } catch (...) {
    LogMessage("Unexpected error in the pronunciations dialog\n");
    return FALSE;
  }
}

}  // namespace

std::wstring PronunciationLines(const std::vector<Pronunciation>& pronunciations) {
  std::wstring lines;
  for (const Pronunciation& pronunciation : pronunciations) {
    if (!lines.empty()) lines += L"\r\n";
    lines += Utf8ToWide(pronunciation.Write) + L" = " + Utf8ToWide(pronunciation.Say);
  }
  return lines;
}

bool ReadPronunciationLines(const std::wstring& lines, std::vector<Pronunciation>& pronunciations,
                            size_t& badLine) {
  pronunciations.clear();
  size_t number = 0;
  size_t start = 0;
  while (start <= lines.size()) {
    size_t end = lines.find(L'\n', start);
    // The last line has no line feed. For "a = b", five characters long, `end` becomes 5 and
    // `start` 6, which ends the loop.
    if (end == std::wstring::npos) end = lines.size();
    const std::wstring line = TrimBlanks(lines.substr(start, end - start));
    ++number;
    start = end + 1;
    // Blank lines are counted before they are skipped, so the reported number matches the line in
    // the field.
    if (line.empty()) continue;
    const size_t equals = line.find(L'=');
    const std::wstring write =
        equals == std::wstring::npos ? std::wstring() : TrimBlanks(line.substr(0, equals));
    if (write.empty()) {
      badLine = number;
      return false;
    }
    // An empty right side is accepted: "word =" gives an empty Say. There equals + 1 is the line's
    // length, which substr allows.
    pronunciations.push_back({WideToUtf8(write), WideToUtf8(TrimBlanks(line.substr(equals + 1)))});
  }
  return true;
}

bool RunPronunciationsDialog(HINSTANCE instance, HWND owner,
                             std::vector<Pronunciation>& pronunciations) {
  std::vector<Pronunciation> copy = pronunciations;
  PronunciationsDialogState state{&copy};
  const INT_PTR result =
      DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_PRONUNCIATIONS), owner,
                      &PronunciationsDialogProc, reinterpret_cast<LPARAM>(&state));
  // The result is -1 when the dialog can't be created, which counts as cancelled.
  if (result != IDOK) return false;
  pronunciations = std::move(copy);
  return true;
}

}  // namespace parlix
