// The history log: every spoken text and every error, time-stamped, kept as
// one text that survives window re-creation and plug-in restarts, and shown
// in the main window's log control while there is one. UI thread only.
#pragma once

#include <cstddef>
#include <string>

namespace parlix {

// At most this many UTF-16 units are kept; whole lines go from the front.
constexpr size_t kHistoryLimit = 65536;

// The whole text; lines end with CR LF.
const std::wstring& HistoryText();
// Appends "[hh:mm:ss] text" as one line.
void AppendHistoryLine(const std::wstring& text);
// Appends "! " and the (UTF-8) error text.
void AppendHistoryError(const std::string& text);
void ClearHistory();

// Appends a finished line (CR LF included) to `history`, trimming whole lines
// from the front so that at most `limit` units remain. True when trimmed.
bool AppendToHistory(std::wstring& history, const std::wstring& line, size_t limit);

}  // namespace parlix
