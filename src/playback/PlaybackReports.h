// Where playback's reports go: the sink the frame installed at start (a
// history line, an error line, the engine's state, "activity changed").
// Owns the installed sink. Message window thread only.
#pragma once

#include "playback/PlaybackSink.h"

#include <string>

namespace parlix {

void InstallPlaybackSink(const PlaybackSink& sink);

void ReportHistoryLine(const std::wstring& text);
void ReportError(const std::string& error);
void ReportEngine(EngineStatus status, const std::string& error = std::string());
void ReportActivity();

// "(name) " when voice names are shown in the history, else nothing.
std::wstring VoicePrefix(const std::wstring& voiceName);

}  // namespace parlix
