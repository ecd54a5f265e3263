// Text entry, history log, status and activity lines, the voice selector, and
// the requests the window sends to the speech worker. UI thread only.
#pragma once

#include "settings/Settings.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace parlix {

// The history log's whole text (lines end with CR LF, at most 65536 units);
// survives window re-creation and plug-in restarts.
extern std::wstring HistoryText;
// The status line's text; cleared by plug-in start.
extern std::wstring StatusText;

constexpr size_t kHistoryLimit = 65536;

// A voice's name for lists ("(unnamed)" when empty), with " (missing)" when
// its model file is not there.
std::wstring VoiceDisplayName(const VoiceConfig& voice, const std::wstring& dataDirectory);

void SetStatusText(const std::wstring& text);
// Appends "[hh:mm:ss] text" as one line.
void AppendHistoryLine(const std::wstring& text);
// Appends "! " and the (UTF-8) error text.
void AppendHistoryError(const std::string& text);
void ClearHistory();
// Appends a finished line (CR LF included) to `history`, trimming whole lines
// from the front so that at most `limit` units remain. True when trimmed.
bool AppendToHistory(std::wstring& history, const std::wstring& line, size_t limit);

// The activity line and the Stop and Repeat buttons from the playback state.
void UpdateActivityLine();
void FillVoiceCombo();
// The voice combo's CBN_SELCHANGE.
void OnVoiceSelected();

// Queues a load request for the current voice and says so in the status line.
void LoadCurrentVoice();
// Queues a speak request; voiceIndex -1 (or out of range) means the current
// voice.
void SpeakText(const std::wstring& text, int32_t voiceIndex);
// Sends the input box's text, trimmed; nothing for blanks only.
void SendInputText();

// The input box's subclass procedure (keyboard rules of the text entry).
LRESULT CALLBACK InputBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Set when the input box is subclassed.
extern WNDPROC SavedInputBoxProc;

}  // namespace parlix
