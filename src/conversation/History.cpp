/*
 * Keeps the log in one string and mirrors it in the log control. An entry is stamped, stored and
 * trimmed first; whether that trimmed anything then decides if the control receives one line or
 * the whole text again. The string is the master copy, so entries made without a control are still
 * kept.
 */
#include "conversation/History.h"

#include "controls/MainControls.h"
#include "resources/resource.h"
#include "util/text/TextUtil.h"

#include <windows.h>

namespace parlix {
namespace {

constexpr size_t kTimeChars = 16;

std::wstring g_history;

std::wstring TimeStamp() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t text[kTimeChars];
  FormatWideText(text, kTimeChars, L"%02u:%02u:%02u", static_cast<unsigned>(now.wHour),
                 static_cast<unsigned>(now.wMinute), static_cast<unsigned>(now.wSecond));
  return text;
}

void PlaceCaretAtEnd(HWND edit) {
  const int length = GetWindowTextLengthW(edit);
  // Equal start and end select nothing, so a following EM_REPLACESEL inserts instead of
  // overwriting.
  SendMessageW(edit, EM_SETSEL, length, length);
}

}  // namespace

const std::wstring& HistoryText() { return g_history; }

bool AppendToHistory(std::wstring& history, const std::wstring& line, size_t limit) {
  history += line;
  if (history.size() <= limit) return false;
  // Whole lines go from the front; the log then begins at a line start.
  const size_t from = history.size() - limit;
  // With 14 units and a limit of 10, `from` is 4; a CR LF found at 6 erases 8 units and leaves 6.
  // With no CR LF from there on, exactly `limit` units stay.
  const size_t lineEnd = history.find(L"\r\n", from);
  history.erase(0, lineEnd == std::wstring::npos ? from : lineEnd + 2);
  return true;
}

void AppendHistoryLine(const std::wstring& text) {
  const std::wstring line = WithCrLf(L"[" + TimeStamp() + L"] " + text) + L"\r\n";
  const bool trimmed = AppendToHistory(g_history, line, kHistoryLimit);
  HWND log = MainWindowControl(IDC_HISTORY_LOG);
  if (log == nullptr) return;
  if (!trimmed) {
    // Only the new line travels to the control.
    PlaceCaretAtEnd(log);
    SendMessageW(log, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(line.c_str()));
  } else {
    // Trimming removed text from the front, which an insertion at the end cannot mirror.
    SetWindowTextW(log, g_history.c_str());
    PlaceCaretAtEnd(log);
  }
  SendMessageW(log, EM_SCROLLCARET, 0, 0);
}

void AppendHistoryError(const std::string& text) { AppendHistoryLine(L"! " + Utf8ToWide(text)); }

void ClearHistory() {
  g_history.clear();
  if (HWND log = MainWindowControl(IDC_HISTORY_LOG)) SetWindowTextW(log, L"");
}

}  // namespace parlix
