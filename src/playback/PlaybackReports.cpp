/*
 * Passes playback's reports on to the functions in one stored copy of the sink; until a sink is
 * installed, or where its member is null, a report is dropped silently.
 */
#include "playback/PlaybackReports.h"

#include "settings/CurrentSettings.h"

namespace parlix {
namespace {

PlaybackSink g_sink;

}  // namespace

void InstallPlaybackSink(const PlaybackSink& sink) { g_sink = sink; }

void ReportHistoryLine(const std::wstring& text) {
  if (g_sink.historyLine != nullptr) g_sink.historyLine(text);
}

void ReportError(const std::string& error) {
  if (g_sink.historyError != nullptr) g_sink.historyError(error);
}

void ReportEngine(EngineStatus status, const std::string& error) {
  if (g_sink.engineStatus != nullptr) g_sink.engineStatus(status, error);
}

void ReportActivity() {
  if (g_sink.activityChanged != nullptr) g_sink.activityChanged();
}

std::wstring VoicePrefix(const std::wstring& voiceName) {
  // The setting is read anew for each line, so a change leaves earlier lines alone.
  return CurrentSettings().ShowVoiceInHistory ? L"(" + voiceName + L") " : std::wstring();
}

}  // namespace parlix
