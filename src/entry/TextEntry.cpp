#include "entry/TextEntry.h"

#include "playback/PlaybackController.h"
#include "resources/resource.h"
#include "settings/CurrentSettings.h"
#include "conversation/Events.h"
#include "typing/InlineCompletion.h"
#include "controls/KeyboardNavigation.h"
#include "typing/Learning.h"
#include "controls/MainControls.h"
#include "entry/QuickTexts.h"
#include "typing/Sentences.h"
#include "typing/Recall.h"
#include "conversation/SpeakRequests.h"
#include "util/WindowText.h"
#include "typing/PredictionRow.h"
#include "util/Log.h"
#include "util/text/TextUtil.h"

namespace parlix {
namespace {

// The edit control's own procedure; every input box gets the same one.
WNDPROC g_editProc = nullptr;
// The tab character that follows a Tab key handled below is not typed.
bool g_tabHandled = false;

bool EnterSends() { return CurrentSettings().SendOnEnter && !KeyHeld(VK_SHIFT); }

// Tab leaves the box like any other control; Ctrl+Tab types a tab, for a
// user who really wants one. (The keyboard hook takes Tab before it gets
// here; this is for keys sent to the box directly.)
void HandleTab(HWND window) {
  g_tabHandled = true;
  if (KeyHeld(VK_CONTROL)) {
    SendMessageW(window, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"\t"));
  } else {
    MoveTabFocus(KeyHeld(VK_SHIFT));
  }
}

// The keys of the input box; true when handled (not passed on).
bool HandleInputKey(HWND window, WPARAM key) {
  if (key == VK_TAB) {
    HandleTab(window);
  } else if (key == VK_RETURN && EnterSends()) {
    SendInputText();
  } else if (key == 'A' && KeyHeld(VK_CONTROL)) {
    SendMessageW(window, EM_SETSEL, 0, -1);
  } else if (key >= '1' && key <= '6' && KeyHeld(VK_CONTROL)) {
    ClickQuickText(static_cast<unsigned>(key - '1'));
  } else if (key == VK_ESCAPE) {
    StopSpeaking();
  } else {
    return false;
  }
  return true;
}

// Characters that the keys above already dealt with, kept from the edit:
// Ctrl+A's would beep, Escape's too, Enter's would add a line break and
// Tab's a second tab. A tab character that comes alone (an on-screen
// keyboard, a program typing) is typed.
bool SwallowChar(WPARAM character) {
  if (character == L'\t') {
    const bool handled = g_tabHandled;
    g_tabHandled = false;
    return handled;
  }
  return character == 1 || character == 27 || (character == L'\r' && EnterSends());
}

// Messages after which an offered completion would become text, or be
// copied, or lose its place: it goes first.
bool WithdrawsCompletion(UINT message) {
  switch (message) {
    case WM_KILLFOCUS: case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: case WM_CONTEXTMENU: case WM_CUT: case WM_COPY: case WM_PASTE:
    case WM_CLEAR: case WM_UNDO: case EM_UNDO:
      return true;
    default:
      return false;
  }
}

// A typed character, with the completion it brings.
LRESULT TypeCharacter(HWND window, WPARAM character, LPARAM lParam) {
  CompletionBeforeChar(window);
  const LRESULT result = CallWindowProcW(g_editProc, window, WM_CHAR, character, lParam);
  CompletionAfterChar(window, character);
  return result;
}

// Spoken before the text leaves the box (emptying the box discards what was
// prepared for its text) and before it is learned (writing the words file
// must not delay the speech).
void SendText(const std::wstring& trimmed) {
  OnTextSent();
  SpeakText(trimmed, -1);
  ResetRecall();
  LearnSentText(trimmed);
}

// Characters after which a sentence may be finished: a blank, or a line
// break (Shift+Enter, or Enter while Enter does not send).
bool BreaksSentence(WPARAM character) {
  return character == L' ' || character == L'\r' || character == L'\n';
}

// Keys that change the text as typing does: characters (a line break and a
// tab too), Backspace, Delete and pastes. They start the typing sound and run
// the hold phrase's clock. Keys that send, stop, recall or move, and the
// modifiers, do not: the caller would hear clicks while nothing is typed, the
// Enter that sends a text most of all.
bool IsTypingKey(UINT message, WPARAM key) {
  switch (message) {
    case WM_CHAR:
      return key >= 0x20 || key == L'\b' || key == L'\r' || key == L'\t';
    case WM_KEYDOWN:
      return key == VK_BACK || key == VK_DELETE;
    case WM_PASTE:
      return true;
    default:
      return false;
  }
}

// After the edit has typed a character or pasted: the sentences finished by
// it go, and a typing key counts as typing.

// The sentence finished by the blank or line break just typed is sent, as
// Enter would send it, and then leaves the box (so that speech made ahead
// for it is still there when it is sent); the rest stays, with the caret at
// its start. An offer after the caret moves with the text.
void SendSentenceJustFinished(HWND window) {
  DWORD caret = 0;
  SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&caret), 0);
  const std::wstring text = WindowText(window).substr(0, caret);
  const size_t length = SentenceFinishedAtCaret(text);
  if (length == 0) return;
  const std::wstring sentence = TrimBlanks(text.substr(0, length));
  if (!sentence.empty()) SendText(sentence);
  const std::wstring offer = TakeCompletionOut(window);
  DWORD selectionEnd = 0;
  SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&caret),
               reinterpret_cast<LPARAM>(&selectionEnd));
  SendMessageW(window, EM_SETSEL, 0, static_cast<LPARAM>(text.size()));
  SendMessageW(window, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
  const DWORD from = static_cast<DWORD>(text.size());
  SendMessageW(window, EM_SETSEL, caret > from ? caret - from : 0,
               selectionEnd > from ? selectionEnd - from : 0);
  ShowCompletionAgain(window, offer);
}

// After the edit has typed a character or pasted: a sentence finished by a
// character typed at the caret goes, and the key counts as typing. Escape
// is Stop, not typing.
void AfterEdit(HWND window, UINT message, WPARAM wParam) {
  if (message == WM_KEYDOWN && wParam == VK_ESCAPE) return;
  if (message == WM_CHAR && BreaksSentence(wParam) && CurrentSettings().SpeakEachSentence) {
    SendSentenceJustFinished(window);
  }
  if (IsTypingKey(message, wParam)) OnInputKey();
  RefreshPredictionRow(window);
}

LRESULT CALLBACK InputBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    if (WithdrawsCompletion(message)) WithdrawCompletion(window);
    switch (message) {
      case WM_KEYDOWN:
        g_tabHandled = false;  // the character of an earlier key never came
        if (CompletionKeyDown(window, wParam) || HandleRecallKey(window, wParam) ||
            HandleInputKey(window, wParam)) {
          AfterEdit(window, message, wParam);
          return 0;
        }
        break;
      case WM_CHAR: {
        if (SwallowChar(wParam)) return 0;
        const LRESULT result = TypeCharacter(window, wParam, lParam);
        AfterEdit(window, message, wParam);
        return result;
      }
      case WM_GETDLGCODE:
        return CallWindowProcW(g_editProc, window, message, wParam, lParam) | DLGC_WANTALLKEYS;
      default:
        break;
    }
    const LRESULT result = CallWindowProcW(g_editProc, window, message, wParam, lParam);
    if (message == WM_KEYDOWN || message == WM_PASTE) AfterEdit(window, message, wParam);
    return result;
  } catch (...) {
    LogMessage("Unexpected error in the text entry\n");
    return 0;
  }
}

}  // namespace

void SubclassInputBox(HWND inputBox) {
  g_editProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(inputBox, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&InputBoxProc)));
}

void SendInputText() {
  HWND input = MainWindowControl(IDC_INPUT_BOX);
  if (input == nullptr) return;
  // Only what was typed and accepted is sent, never an offer.
  WithdrawCompletion(input);
  const std::wstring text = TrimBlanks(WindowText(input));
  if (text.empty()) return;
  SendText(text);
  SetWindowTextW(input, L"");
}

}  // namespace parlix
