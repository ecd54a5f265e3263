/*
 * Runs the settings dialog, merges its result into the settings as they stand afterwards, and
 * makes them current. While the plug-in is stopped they are only saved; while it is started, the
 * old and new settings are compared and just the affected parts are reloaded, before the windows
 * and prepared speech are refreshed. The new settings must be current before that step, because it
 * reads them from there.
 */
#include "window/ApplySettings.h"

#include "conversation/SpeakRequests.h"
#include "conversation/ahead/TypingPause.h"
#include "dialogs/SettingsEdits.h"
#include "playback/CallState.h"
#include "playback/PlaybackController.h"
#include "settings/CurrentSettings.h"
#include "settings/SettingsFile.h"
#include "speech/worker/SpeechWorker.h"
#include "util/PathUtil.h"
#include "util/RunningPlugin.h"
#include "window/MainWindow.h"
#include "window/Placement.h"

#include <utility>

namespace parlix {
namespace {

constexpr wchar_t kSaveFailedCaption[] = L"TTS plugin settings";
constexpr wchar_t kSaveFailedText[] = L"Failed to save ";

void SaveWhileStopped(HWND owner) {
  const std::wstring& configPath = CurrentPaths().configPath;
  if (SaveSettings(CurrentSettings(), configPath)) return;
  const std::wstring text = kSaveFailedText + configPath;
  MessageBoxW(owner, text.c_str(), kSaveFailedCaption, MB_ICONERROR);
}

void ApplyWhileStarted(const Settings& before) {
  const SettingsChanges changes = CompareSettings(before, CurrentSettings());
  SaveSettings(CurrentSettings(), CurrentPaths().configPath);  // a failure is logged there
  if (changes.engineReload) {
    // Speech stops and the unload is submitted before any load of a voice below.
    StopSpeaking();
    SpeechRequest unload;
    unload.kind = kRequestUnload;
    SubmitSpeechRequest(std::move(unload));
  }
  if (changes.voiceReload) LoadCurrentVoice();
  if (changes.silenceChanged) ReapplyMicrophoneMode();
  if (changes.embedChanged) {
    // A change of embedding needs a new window; any other change only refreshes the existing one.
    RecreateMainWindow();
  } else {
    RefreshMainWindow();
  }
  RefreshPreparedSpeech();  // a voice's speaker or speed may have changed
}

// Opened from the host, the dialog leaves the main window usable otherwise:
// it is disabled while the dialog runs and enabled again if it still exists.
class MainWindowDisabled {
 public:
  explicit MainWindowDisabled(HWND owner) : window_(MainWindowHandle()) {
    // A window that is absent, is the dialog's owner or is already disabled is forgotten, so the
    // destructor does not enable what this object did not disable.
    if (window_ == nullptr || window_ == owner || !IsWindowEnabled(window_)) {
      window_ = nullptr;
      return;
    }
    EnableWindow(window_, FALSE);
  }
  ~MainWindowDisabled() {
    // The main window may be destroyed or replaced while the dialog runs; then the old handle is
    // left alone.
    if (window_ != nullptr && MainWindowHandle() == window_ && IsWindow(window_)) {
      EnableWindow(window_, TRUE);
    }
  }
  // A copy would enable the window at the end of its own life, perhaps while the dialog is still
  // open.
  MainWindowDisabled(const MainWindowDisabled&) = delete;
  MainWindowDisabled& operator=(const MainWindowDisabled&) = delete;

 private:
  HWND window_;
};

}  // namespace

bool MergeDialogResult(const SettingsDialogResult& result, Settings& settings) {
  if (!result.accepted) return KeepDownloadedVoices(settings, result.voicesAddedByDownloads);
  TakeDialogFields(settings, result.edited);
  return true;
}

void ShowSettingsDialog(HWND owner) {
  SettingsDialogResult result;
  {
    // The inner block ends this guard before the result is applied, so the main window is enabled
    // again before it may be re-created.
    MainWindowDisabled disabled(owner);
    result = RunSettingsDialog(GetOwnModule(), owner, CurrentSettings(),
                               CurrentPaths().dataDirectory);
  }
  // The window's own placement goes into the record the dialog's result
  // lands on.
  if (IsPluginStarted()) SaveWindowPlacement();
  Settings updated = CurrentSettings();
  // With nothing to apply, the settings are neither replaced nor saved here.
  if (!MergeDialogResult(result, updated)) return;
  // Copied before the replacement, as the comparison needs the old values.
  const Settings before = CurrentSettings();
  ReplaceSettings(std::move(updated));
  if (!IsPluginStarted()) {
    SaveWhileStopped(owner);
    return;
  }
  ApplyWhileStarted(before);
}

}  // namespace parlix
