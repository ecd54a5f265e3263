// How playback reports to the window above it without knowing it: a small
// table of functions that the frame installs at start, as the log sink is
// installed when the host attaches. Called on the UI thread; a null member
// is skipped.
#pragma once

#include <string>

namespace parlix {

// The speech engine's state as the status line shows it.
enum class EngineStatus {
  Loaded,  // a voice was loaded: the status line is cleared
  Failed,  // a load or a text failed: "Error: " and the reason
  Spoke,   // a text was synthesised: a failure shown before goes
};

struct PlaybackSink {
  // A finished text: its history line without the time stamp.
  void (*historyLine)(const std::wstring& text) = nullptr;
  // An error as a history line ("! " and the text, UTF-8).
  void (*historyError)(const std::string& error) = nullptr;
  // `error` (UTF-8) is set for Failed only.
  void (*engineStatus)(EngineStatus status, const std::string& error) = nullptr;
  // What the activity line or the Stop and Repeat buttons show may have
  // changed.
  void (*activityChanged)() = nullptr;
};

}  // namespace parlix
