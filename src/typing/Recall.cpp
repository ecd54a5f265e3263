#include "typing/Recall.h"

#include "typing/Learning.h"
#include "util/WindowText.h"
#include "util/text/TextUtil.h"

#include <string>
#include <vector>

namespace parlix {
namespace {

struct RecallState {
  // Steps back from the newest text (0: the newest); -1: nothing recalled.
  int position = -1;
  // The box's text as the recall left it, to tell an edit.
  std::wstring shown;
};

RecallState g_recall;

bool ModifierHeld() {
  return GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0;
}

// The box shows `text` whole, with the caret at its end.
void Show(HWND inputBox, const std::wstring& text) {
  SetWindowTextW(inputBox, WithCrLf(text).c_str());
  const LRESULT length = GetWindowTextLengthW(inputBox);
  SendMessageW(inputBox, EM_SETSEL, static_cast<WPARAM>(length), length);
  SendMessageW(inputBox, EM_SCROLLCARET, 0, 0);
  g_recall.shown = WindowText(inputBox);
}

}  // namespace

bool HandleRecallKey(HWND inputBox, WPARAM key) {
  if ((key != VK_UP && key != VK_DOWN) || ModifierHeld()) return false;
  const std::wstring text = WindowText(inputBox);
  const bool recalled = g_recall.position >= 0 && text == g_recall.shown;
  if (!recalled) g_recall.position = -1;
  if (!recalled && !text.empty()) return false;
  const std::vector<std::wstring>& texts = RecallableTexts();
  const int count = static_cast<int>(texts.size());
  if (key == VK_UP) {
    if (count == 0) return false;
    if (g_recall.position + 1 < count) ++g_recall.position;
  } else {
    if (!recalled) return false;
    --g_recall.position;
  }
  if (g_recall.position < 0 || g_recall.position >= count) {
    g_recall = RecallState();
    SetWindowTextW(inputBox, L"");
    return true;
  }
  Show(inputBox, texts[static_cast<size_t>(count - 1 - g_recall.position)]);
  return true;
}

void ResetRecall() { g_recall = RecallState(); }

}  // namespace parlix
