// The status line (the engine's state and other notices) and the activity
// line (what plays or is being generated), with the Stop and Repeat buttons
// that go with the activity. It also makes the table through which playback
// reports to the window. UI thread only.
#pragma once

#include "playback/PlaybackSink.h"

#include <string>

namespace parlix {

// The status line's text; kept while no window exists, cleared by start.
const std::wstring& StatusText();
void SetStatusText(const std::wstring& text);
// Shows the stored text in the status line, with its accessible name (a new
// window's status line).
void ShowStatusLine();
// "Error: " and the (UTF-8) reason, remembered as an engine failure that the
// next text spoken clears.
void ShowEngineError(const std::string& error);

// The activity line and the Stop and Repeat buttons from the playback state,
// with their accessible names.
void UpdateActivityLine();

// Playback's reports: history lines and errors into the history, the
// engine's state into the status line, activity changes into the activity
// line.
PlaybackSink WindowPlaybackSink();

}  // namespace parlix
