#include "typing/InlineCompletion.h"

#include "controls/KeyboardNavigation.h"
#include "typing/Learning.h"
#include "util/WindowText.h"
#include "util/text/TextUtil.h"

#include <string>

namespace parlix {
namespace {

struct OfferState {
  HWND box = nullptr;
  DWORD start = 0;           // where the offer begins in the box
  std::wstring offer;        // as completion gave it (LF line breaks)
  std::wstring shown;        // as the box holds it (CR LF)
  std::wstring keptOffer;    // for the character being typed over it
};

OfferState g_offer;

void Selection(HWND box, DWORD& start, DWORD& end) {
  SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
}

// The box still shows the offer, selected, at the end of its text: nothing
// else (a quick text inserted over it, text set anew) has replaced it.
bool OfferShown(HWND box) {
  if (g_offer.box != box || g_offer.shown.empty()) return false;
  DWORD start = 0;
  DWORD end = 0;
  Selection(box, start, end);
  const std::wstring text = WindowText(box);
  return start == g_offer.start && end == start + g_offer.shown.size() && end == text.size() &&
         text.compare(start, g_offer.shown.size(), g_offer.shown) == 0;
}

void ForgetOffer() { g_offer = OfferState(); }

// The text before the caret, when the caret is at the end of the text with
// nothing selected; otherwise nothing is offered.
bool TextBeforeCaret(HWND box, std::wstring& before) {
  DWORD start = 0;
  DWORD end = 0;
  Selection(box, start, end);
  const std::wstring text = WindowText(box);
  if (start != end || end != text.size()) return false;
  before.clear();
  for (wchar_t c : text) {
    if (c != L'\r') before += c;
  }
  return true;
}

void Show(HWND box, const std::wstring& offer) {
  DWORD caret = 0;
  DWORD end = 0;
  Selection(box, caret, end);
  const std::wstring shown = WithCrLf(offer);
  // Not undoable: undo takes back what was typed, not the offer.
  SendMessageW(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(shown.c_str()));
  SendMessageW(box, EM_SETSEL, caret, caret + shown.size());
  SendMessageW(box, EM_SCROLLCARET, 0, 0);
  g_offer.box = box;
  g_offer.start = caret;
  g_offer.offer = offer;
  g_offer.shown = shown;
}

// Keys that the edit control would turn into text over the offer, or that
// remove it themselves: everything else withdraws it first.
bool KeepsOffer(WPARAM key) {
  if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_CAPITAL) return true;
  if (KeyHeld(VK_CONTROL) || KeyHeld(VK_MENU)) return false;
  switch (key) {
    case VK_LEFT: case VK_UP: case VK_DOWN: case VK_HOME: case VK_PRIOR: case VK_NEXT:
    case VK_INSERT: case VK_ESCAPE: case VK_TAB: case VK_APPS: case VK_F10:
      return false;
    default:
      return true;
  }
}

}  // namespace

bool CompletionKeyDown(HWND inputBox, WPARAM key) {
  if (!OfferShown(inputBox)) {
    ForgetOffer();
    return false;
  }
  if ((key == VK_RIGHT || key == VK_END) && !KeyHeld(VK_SHIFT)) {
    const DWORD end = g_offer.start + static_cast<DWORD>(g_offer.shown.size());
    SendMessageW(inputBox, EM_SETSEL, end, end);
    SendMessageW(inputBox, EM_SCROLLCARET, 0, 0);
    ForgetOffer();
    return true;
  }
  if (key == VK_RIGHT || key == VK_END) {
    WithdrawCompletion(inputBox);
  } else if (key == VK_BACK || key == VK_DELETE) {
    ForgetOffer();  // the edit control deletes the selection, which is the offer
  } else if (!KeepsOffer(key)) {
    WithdrawCompletion(inputBox);
  }
  return false;
}

void CompletionBeforeChar(HWND inputBox) {
  const std::wstring offer = OfferShown(inputBox) ? g_offer.offer : std::wstring();
  ForgetOffer();
  g_offer.keptOffer = offer;
}

void CompletionAfterChar(HWND inputBox, WPARAM character) {
  const std::wstring before = g_offer.keptOffer;
  g_offer.keptOffer.clear();
  std::wstring text;
  if (character < L' ' || !TextBeforeCaret(inputBox, text)) return;
  const std::wstring offer =
      CompletionAfterTyping(before, static_cast<wchar_t>(character), text);
  if (!offer.empty()) Show(inputBox, offer);
}

void WithdrawCompletion(HWND inputBox) {
  if (OfferShown(inputBox)) {
    SendMessageW(inputBox, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
  }
  ForgetOffer();
}

std::wstring TakeCompletionOut(HWND inputBox) {
  const std::wstring offer = OfferShown(inputBox) ? g_offer.offer : std::wstring();
  WithdrawCompletion(inputBox);
  return offer;
}

void ShowCompletionAgain(HWND inputBox, const std::wstring& offer) {
  std::wstring before;
  if (!offer.empty() && TextBeforeCaret(inputBox, before)) Show(inputBox, offer);
}

std::wstring TypedText(HWND inputBox) {
  std::wstring text = WindowText(inputBox);
  if (OfferShown(inputBox)) text.erase(g_offer.start);
  return text;
}

}  // namespace parlix
