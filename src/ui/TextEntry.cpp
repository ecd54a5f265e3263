/*
 * Turns typed text and voice choices into requests for the speech worker, and writes the log,
 * status and activity text into the window's controls. A key in the input box goes through
 * InputBoxProc to SendInputText and on to SpeakText, which records the text in PendingSpeech under
 * the request's id and then submits it. HistoryText and StatusText are kept apart from the
 * controls, so both can change while no window exists. SavedInputBoxProc must be set before
 * InputBoxProc gets its first message, since unhandled messages are forwarded to it.
 */
#include "ui/TextEntry.h"

#include "playback/PlaybackController.h"
#include "speech/SpeechWorker.h"
#include "ui/MainWindow.h"
#include "ui/QuickTexts.h"
#include "ui/WindowText.h"
#include "util/Log.h"
#include "util/PluginState.h"
#include "util/TextUtil.h"
#include "voices/ModelDirectory.h"

#include <vector>

namespace parlix {

std::wstring HistoryText;
std::wstring StatusText;
WNDPROC SavedInputBoxProc = nullptr;

namespace {

constexpr size_t kTimeChars = 16;
constexpr size_t kWaitingChars = 48;

std::wstring TimeStamp() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t text[kTimeChars];
  FormatWideText(text, kTimeChars, L"%02u:%02u:%02u", static_cast<unsigned>(now.wHour),
                 static_cast<unsigned>(now.wMinute), static_cast<unsigned>(now.wSecond));
  return text;
}

// Start and end are equal, so nothing stays selected and a following EM_REPLACESEL inserts instead
// of overwriting.
void PlaceCaretAtEnd(HWND edit) {
  const int length = GetWindowTextLengthW(edit);
  SendMessageW(edit, EM_SETSEL, length, length);
}

std::wstring ActivityText() {
  const PlaybackState state = CurrentPlaybackState();
  std::wstring text;
  if (state == PlaybackState::Local) {
    text = L"Playing locally (no call): " + CurrentItemText();
  } else if (state == PlaybackState::InCall) {
    text = L"Playing: " + CurrentItemText();
  } else if (!PendingSpeech.empty()) {
    text = L"Generating...";
  }
  // Pending requests count as waiting only while something plays. Playing with two queued and one
  // pending gives "(+3 waiting)"; when idle with an empty queue, two pending ones show just
  // "Generating...".
  const size_t waiting =
      PlaybackQueue.size() + (state != PlaybackState::Idle ? PendingSpeech.size() : 0);
  if (waiting != 0) {
    wchar_t count[kWaitingChars];
    FormatWideText(count, kWaitingChars, L" (+%u waiting)", static_cast<unsigned>(waiting));
    text += count;
  }
  // The spoken text can span several lines but the label shows one; CR LF becomes two blanks.
  for (wchar_t& c : text) {
    if (c == L'\r' || c == L'\n') c = L' ';
  }
  return text;
}

// The high bit marks a held key and makes the SHORT negative. GetKeyState matches the message
// being handled, not the keyboard at this instant.
bool KeyHeld(int key) { return GetKeyState(key) < 0; }

// Asked for both WM_KEYDOWN and WM_CHAR, so that Shift+Enter passes both times and still adds a
// line break.
bool EnterSends() { return GlobalSettings.SendOnEnter && !KeyHeld(VK_SHIFT); }

// The keys of the input box; true when handled (not passed on).
bool HandleInputKey(HWND window, WPARAM key) {
  if (key == VK_RETURN && EnterSends()) {
    SendInputText();
  } else if (key == 'A' && KeyHeld(VK_CONTROL)) {
    SendMessageW(window, EM_SETSEL, 0, -1);
  } else if (key >= '1' && key <= '6' && KeyHeld(VK_CONTROL)) {
    // '1' to '6' become the indexes 0 to 5.
    ClickQuickText(static_cast<unsigned>(key - '1'));
  } else if (key == VK_ESCAPE) {
    StopSpeaking();
  } else {
    return false;
  }
  return true;
}

// Characters that the keys above already dealt with, kept from the edit:
// Ctrl+A's would beep, Escape's too, and Enter's would add a line break.
bool SwallowChar(WPARAM character) {
  return character == 1 || character == 27 || (character == L'\r' && EnterSends());
}

}  // namespace

std::wstring VoiceDisplayName(const VoiceConfig& voice, const std::wstring& dataDirectory) {
  std::wstring name = voice.Name.empty() ? L"(unnamed)" : Utf8ToWide(voice.Name);
  if (!ModelFileExists(dataDirectory, voice)) name += L" (missing)";
  return name;
}

void SetStatusText(const std::wstring& text) {
  StatusText = text;
  if (MainControls.statusLabel != nullptr) SetWindowTextW(MainControls.statusLabel, text.c_str());
}

bool AppendToHistory(std::wstring& history, const std::wstring& line, size_t limit) {
  history += line;
  if (history.size() <= limit) return false;
  // Whole lines go from the front; the log then begins at a line start.
  const size_t from = history.size() - limit;
  // With "ab", CR LF, "cdef", CR LF (10 units) and a limit of 8, the search starts at 2, finds the
  // first line end there and erases 4 units, leaving "cdef" with its line end. Without a line end
  // in the tail, exactly `limit` units stay.
  const size_t lineEnd = history.find(L"\r\n", from);
  history.erase(0, lineEnd == std::wstring::npos ? from : lineEnd + 2);
  return true;
}

void AppendHistoryLine(const std::wstring& text) {
  const std::wstring line = WithCrLf(L"[" + TimeStamp() + L"] " + text) + L"\r\n";
  const bool trimmed = AppendToHistory(HistoryText, line, kHistoryLimit);
  HWND log = MainControls.historyLog;
  if (log == nullptr) return;
  if (!trimmed) {
    // Only the new line travels to the control.
    PlaceCaretAtEnd(log);
    SendMessageW(log, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(line.c_str()));
  } else {
    // Lines have left the front of HistoryText, so appending alone would leave them in the
    // control.
    SetWindowTextW(log, HistoryText.c_str());
    PlaceCaretAtEnd(log);
  }
  SendMessageW(log, EM_SCROLLCARET, 0, 0);
}

void AppendHistoryError(const std::string& text) { AppendHistoryLine(L"! " + Utf8ToWide(text)); }

void ClearHistory() {
  HistoryText.clear();
  if (MainControls.historyLog != nullptr) SetWindowTextW(MainControls.historyLog, L"");
}

void UpdateActivityLine() {
  if (MainControls.window == nullptr) return;
  if (MainControls.activityLabel != nullptr) {
    SetWindowTextW(MainControls.activityLabel, ActivityText().c_str());
  }
  // Generating and queued speech count too, so Stop is enabled before the first sound.
  const bool busy = CurrentPlaybackState() != PlaybackState::Idle || !PendingSpeech.empty() ||
                    !PlaybackQueue.empty();
  if (MainControls.stopButton != nullptr) EnableWindow(MainControls.stopButton, busy);
  if (MainControls.repeatButton != nullptr) EnableWindow(MainControls.repeatButton, HasLastItem());
}

void FillVoiceCombo() {
  HWND combo = MainControls.voiceCombo;
  if (combo == nullptr) return;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  // Rows are added in the order of Voices, because OnVoiceSelected uses the row number as the
  // index.
  for (const VoiceConfig& voice : GlobalSettings.Voices) {
    const std::wstring name = VoiceDisplayName(voice, DataDirectory);
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
  // CB_SETCURSEL sends no CBN_SELCHANGE, so refilling the list does not reload the voice.
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(GlobalSettings.CurrentVoice), 0);
}

void OnVoiceSelected() {
  const LRESULT row = SendMessageW(MainControls.voiceCombo, CB_GETCURSEL, 0, 0);
  // CB_ERR (-1) means that no row is selected.
  if (row < 0) return;
  // Choosing the current voice again queues no load.
  if (static_cast<size_t>(row) < GlobalSettings.Voices.size() &&
      row != GlobalSettings.CurrentVoice) {
    GlobalSettings.CurrentVoice = static_cast<int32_t>(row);
    LoadCurrentVoice();
  }
}

void LoadCurrentVoice() {
  const VoiceConfig* voice = GetCurrentVoice(GlobalSettings);
  if (voice == nullptr) {
    SetStatusText(L"No voice - Settings / Download voices");
    return;
  }
  SpeechRequest request;
  request.kind = kRequestLoad;
  request.id = NextRequestId++;
  request.config = BuildEngineConfig(*voice, GlobalSettings, DataDirectory);
  // Without a running worker the request is dropped there; the status still
  // says loading, as the engine line will report the outcome.
  SubmitSpeechRequest(request);
  SetStatusText(L"Loading...");
}

void SpeakText(const std::wstring& text, int32_t voiceIndex) {
  const std::vector<VoiceConfig>& voices = GlobalSettings.Voices;
  // The negative test comes first, as the cast would turn -1 into a huge index. With three voices,
  // 2 names the last one, while -1 and 3 fall back to the current voice.
  const VoiceConfig* voice = voiceIndex < 0 || static_cast<size_t>(voiceIndex) >= voices.size()
                                 ? GetCurrentVoice(GlobalSettings)
                                 : &voices[static_cast<size_t>(voiceIndex)];
  if (voice == nullptr) {
    AppendHistoryError("no voice configured - see Settings");
    return;
  }
  SpeechRequest request;
  request.kind = kRequestSpeak;
  request.id = NextRequestId++;
  request.config = BuildEngineConfig(*voice, GlobalSettings, DataDirectory);
  request.text = WideToUtf8(text);
  request.speaker = voice->SpeakerId;
  request.speed = static_cast<float>(voice->Speed);
  PendingText pending{text, Utf8ToWide(voice->Name)};
  // Checked before the entry is made; otherwise a dropped request would stay in PendingSpeech and
  // keep the activity line at "Generating...".
  if (!EngineRunning) {
    AppendHistoryError("speech engine thread not running");
    return;
  }
  // Entered before submitting, so that the id is known by the time the worker can answer.
  PendingSpeech[request.id] = std::move(pending);
  SubmitSpeechRequest(request);
  UpdateActivityLine();
}

void SendInputText() {
  HWND input = MainControls.inputBox;
  if (input == nullptr) return;
  const std::wstring text = TrimBlanks(WindowText(input));
  if (text.empty()) return;
  SetWindowTextW(input, L"");
  SpeakText(text, -1);
}

LRESULT CALLBACK InputBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // No exception may leave a window procedure, as its caller is Windows. The message that failed
  // is dropped.
  try {
    switch (message) {
      case WM_KEYDOWN:
        if (HandleInputKey(window, wParam)) return 0;
        break;
      case WM_CHAR:
        if (SwallowChar(wParam)) return 0;
        break;
      case WM_GETDLGCODE:
        // Added to the edit's own answer so that dialog keyboard handling leaves Enter and Escape
        // to this procedure.
        return CallWindowProcW(SavedInputBoxProc, window, message, wParam, lParam) |
               DLGC_WANTALLKEYS;
      default:
        break;
    }
  } catch (...) {
    LogMessage("Unexpected error in the text entry\n");
    return 0;
  }
  return CallWindowProcW(SavedInputBoxProc, window, message, wParam, lParam);
}

}  // namespace parlix
