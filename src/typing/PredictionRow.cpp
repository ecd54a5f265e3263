#include "typing/PredictionRow.h"

#include "controls/MainControls.h"
#include "resources/resource.h"
#include "settings/CurrentSettings.h"
#include "typing/Learning.h"
#include "util/PathUtil.h"
#include "util/WindowText.h"
#include "words/Prediction.h"

namespace parlix {
namespace {

struct RowState {
  bool shown = false;
  std::vector<std::wstring> words;  // as the row shows them
};

RowState g_row;

HWND WordControl(size_t index) {
  return MainWindowControl(IDC_PREDICTION_FIRST + static_cast<int>(index));
}

bool RowOn() { return g_row.shown && CurrentSettings().PredictionRow; }

// The text before the caret, without the CR of line breaks: an offer is
// selected after it, and a caret moved back predicts for what lies before.
std::wstring TextBeforeCaret(HWND inputBox) {
  DWORD start = 0;
  SendMessageW(inputBox, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
  const std::wstring text = WindowText(inputBox);
  std::wstring before;
  before.reserve(start);
  for (size_t i = 0; i < text.size() && i < start; ++i) {
    if (text[i] != L'\r') before += text[i];
  }
  return before;
}

// Only the cells whose word changed get a new text.
void ShowWords(std::vector<std::wstring> words) {
  for (size_t i = 0; i < kPredictedWordCount; ++i) {
    const std::wstring word = i < words.size() ? words[i] : std::wstring();
    const std::wstring old = i < g_row.words.size() ? g_row.words[i] : std::wstring();
    HWND control = WordControl(i);
    if (control != nullptr && (word != old || WindowText(control) != word)) {
      SetWindowTextW(control, word.c_str());
    }
  }
  g_row.words = std::move(words);
}

}  // namespace

void CreatePredictionRow(HWND parent, HFONT font) {
  g_row = RowState();
  // Static texts: they never take the focus, and SS_NOTIFY tells of clicks.
  constexpr DWORD kWordStyle =
      WS_CHILD | SS_NOTIFY | SS_CENTER | SS_CENTERIMAGE | SS_NOPREFIX | SS_ENDELLIPSIS | SS_SUNKEN;
  for (size_t i = 0; i < kPredictedWordCount; ++i) {
    HWND control = CreateWindowExW(
        0, L"STATIC", L"", kWordStyle, 0, 0, 10, 10, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_PREDICTION_FIRST + static_cast<int>(i))),
        GetOwnModule(), nullptr);
    if (control != nullptr && font != nullptr) {
      SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
  }
  // Without size, but visible to a screen reader's review of the window.
  HWND summary = CreateWindowExW(
      0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_NOPREFIX, 0, 0, 0, 0, parent,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_PREDICTION_SUMMARY)), GetOwnModule(),
      nullptr);
  if (summary != nullptr && font != nullptr) {
    SendMessageW(summary, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
}

void ShowPredictionRow(bool shown) {
  g_row.shown = shown;
  for (size_t i = 0; i < kPredictedWordCount; ++i) {
    if (HWND control = WordControl(i)) ShowWindow(control, shown ? SW_SHOWNA : SW_HIDE);
  }
  RefreshPredictionRow(MainWindowControl(IDC_INPUT_BOX));
}

void RefreshPredictionRow(HWND inputBox) {
  if (!RowOn() || inputBox == nullptr) {
    ShowWords({});
    return;
  }
  ShowWords(PredictedWordsFor(TextBeforeCaret(inputBox)));
}

bool TakePredictedWord(size_t index) {
  HWND box = MainWindowControl(IDC_INPUT_BOX);
  if (!RowOn() || box == nullptr || index >= g_row.words.size()) return false;
  const std::wstring addition = PredictedWordAddition(TextBeforeCaret(box), g_row.words[index]);
  // Typed as characters, so that the box does with them what it does with
  // typing: the offer, the sentences sent, the typing pause, this row.
  for (wchar_t c : addition) SendMessageW(box, WM_CHAR, c, 1);
  return true;
}

bool AnnouncePredictedWords() {
  HWND summary = MainWindowControl(IDC_PREDICTION_SUMMARY);
  if (!RowOn() || summary == nullptr) return false;
  std::wstring text = g_row.words.empty() ? L"No predicted words" : L"Predicted words:";
  for (size_t i = 0; i < g_row.words.size(); ++i) {
    text += (i == 0 ? L" " : L", ") + std::to_wstring(i + 1) + L" " + g_row.words[i];
  }
  SetWindowTextW(summary, text.c_str());
  NotifyWinEvent(EVENT_SYSTEM_ALERT, summary, OBJID_CLIENT, CHILDID_SELF);
  return true;
}

bool OnPredictionRowCommand(int id, int code) {
  if (id < IDC_PREDICTION_FIRST || id >= IDC_PREDICTION_FIRST + static_cast<int>(kPredictedWordCount)) {
    return false;
  }
  if (code == STN_CLICKED) TakePredictedWord(static_cast<size_t>(id - IDC_PREDICTION_FIRST));
  return true;
}

std::vector<std::wstring> PredictedWordsShown() { return g_row.words; }

bool TakePredictionRowKey(int digit) {
  if (digit == 0) return AnnouncePredictedWords();
  return digit >= 1 && digit <= 5 && TakePredictedWord(static_cast<size_t>(digit - 1));
}

}  // namespace parlix
