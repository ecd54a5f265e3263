/*
 * Holds the status text and pushes it to its label, and derives the activity line and button
 * states afresh from playback at each update. Playback reaches both through the function pointers
 * in the sink. The status text outlives its label, whereas activity is not stored here at all.
 */
#include "conversation/StatusLines.h"


#include "controls/AccessibleNames.h"
#include "controls/ControlNames.h"
#include "controls/MainControls.h"
#include "conversation/Events.h"
#include "conversation/History.h"
#include "playback/PlaybackController.h"
#include "resources/resource.h"
#include "util/text/TextUtil.h"

#include <windows.h>

namespace parlix {
namespace {

// The longest count, " (+4294967295 waiting)", takes 22 characters and a terminator.
constexpr size_t kWaitingChars = 48;

struct StatusState {
  std::wstring text;
  // The text shows an engine failure (until any other status replaces it).
  bool showsEngineError = false;
};
StatusState g_status;

std::wstring ActivityText() {
  const PlaybackState state = CurrentPlaybackState();
  std::wstring text;
  if (state == PlaybackState::Local) {
    text = L"Playing locally (no call): " + CurrentItemText();
  } else if (state == PlaybackState::InCall) {
    text = L"Playing: " + CurrentItemText();
  } else if (ExpectedSpeechCount() != 0) {
    text = L"Generating...";
  }
  // Expected speech counts as waiting only behind a playing item; when idle, "Generating..."
  // already stands for it. Playing with two queued and one expected gives "(+3 waiting)"; idle
  // with one expected gives no count.
  const size_t waiting =
      QueuedItemCount() + (state != PlaybackState::Idle ? ExpectedSpeechCount() : 0);
  if (waiting != 0) {
    wchar_t count[kWaitingChars];
    FormatWideText(count, kWaitingChars, L" (+%u waiting)", static_cast<unsigned>(waiting));
    text += count;
  }
  // The spoken text may span lines; each CR or LF becomes one space, so a CR LF pair leaves two.
  for (wchar_t& c : text) {
    if (c == L'\r' || c == L'\n') c = L' ';
  }
  return text;
}

void OnEngineStatus(EngineStatus status, const std::string& error) {
  switch (status) {
    case EngineStatus::Loaded:
      SetStatusText(std::wstring());
      break;
    case EngineStatus::Failed: ShowEngineError(error); break;
    case EngineStatus::Spoke:
      // Successful speech disproves only an earlier engine failure; any other notice stays.
      if (g_status.showsEngineError) SetStatusText(std::wstring());
      break;
  }
}

}  // namespace

const std::wstring& StatusText() { return g_status.text; }

void SetStatusText(const std::wstring& text) {
  g_status.text = text;
  // Any new status ends the failure mark, so a later Spoke report does not wipe that status.
  g_status.showsEngineError = false;
  ShowStatusLine();
}

void ShowStatusLine() {
  HWND label = MainWindowControl(IDC_STATUS_LABEL);
  if (label == nullptr) return;
  SetWindowTextW(label, g_status.text.c_str());
  SetAccessibleName(label, StatusLineName(g_status.text));
}

void ShowEngineError(const std::string& error) {
  SetStatusText(L"Error: " + Utf8ToWide(error));
  // Must follow SetStatusText, which resets the flag.
  g_status.showsEngineError = true;
}

void UpdateActivityLine() {
  if (MainWindowHandle() == nullptr) return;
  const std::wstring activity = ActivityText();
  if (HWND label = MainWindowControl(IDC_ACTIVITY_LABEL)) {
    SetWindowTextW(label, activity.c_str());
    SetAccessibleName(label, ActivityLineName(activity, HasLastItem(), LastItemText()));
  }
  // Speech still being generated counts as busy too, so Stop is enabled before anything plays.
  const bool busy = CurrentPlaybackState() != PlaybackState::Idle || ExpectedSpeechCount() != 0 ||
                    QueuedItemCount() != 0;
  if (HWND stop = MainWindowControl(IDC_STOP_BUTTON)) {
    EnableWindow(stop, busy);
    SetAccessibleName(stop, StopButtonName(busy, CurrentItemText()));
  }
  if (HWND repeat = MainWindowControl(IDC_REPEAT_BUTTON)) {
    EnableWindow(repeat, HasLastItem());
    SetAccessibleName(repeat, RepeatButtonName(HasLastItem(), LastItemText()));
  }
}

PlaybackSink WindowPlaybackSink() {
  PlaybackSink sink;
  sink.historyLine = &AppendHistoryLine;
  sink.historyError = &AppendHistoryError;
  sink.engineStatus = &OnEngineStatus;
  sink.activityChanged = &UpdateActivityLine;
  return sink;
}

}  // namespace parlix
