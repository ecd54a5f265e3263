/*
 * Brings the plug-in up and down in a fixed order for the host's table slots. Starting resolves
 * paths, loads settings and creates the message window that playback, the typing cue and the
 * speech worker are given; the started flag, which lets call events in, is raised once playback
 * and the call sink are set. Stopping lowers that flag first, shuts down the users of the window,
 * then destroys it and saves the settings. Both return 0 at once when there is nothing to do, so
 * unloading can stop again without harm.
 */
#include "plugin/Lifecycle.h"

#include "conversation/Conversation.h"
#include "conversation/Events.h"
#include "conversation/ahead/PreparedSpeech.h"
#include "conversation/SpeakRequests.h"
#include "conversation/StatusLines.h"
#include "hostapi/HostInterface.h"
#include "hostapi/HostMethods.h"
#include "playback/CallState.h"
#include "playback/PlaybackController.h"
#include "playback/cue/TypingCue.h"
#include "plugin/MessageWindow.h"
#include "settings/CurrentSettings.h"
#include "settings/SettingsFile.h"
#include "speech/worker/SpeechWorker.h"
#include "speech/Wav.h"
#include "typing/Learning.h"
#include "util/Log.h"
#include "util/PathUtil.h"
#include "util/RunningPlugin.h"
#include "util/text/TextUtil.h"
#include "voices/InstalledVoices.h"
#include "window/ApplySettings.h"
#include "window/Embedding.h"
#include "window/MainWindow.h"

#include <commctrl.h>

#include <vector>

namespace parlix {

namespace {

constexpr int32_t kSilenceSamples = 3200;  // 0.2 s
constexpr int32_t kSilenceSampleRate = 16000;

// Module base name, data directory, profile directory (asks the host), the
// settings file and the silence file, resolved anew on every start.
PluginPaths ResolvePaths() {
  PluginPaths paths;
  paths.moduleBaseName = GetModuleBaseName();
  paths.dataDirectory = GetModuleDirectory() + L"\\" + paths.moduleBaseName;
  paths.profileDirectory = WithoutTrailingSeparators(HostGetProfileDirectory());
  if (!paths.profileDirectory.empty()) {
    paths.configPath = paths.profileDirectory + L"\\" + paths.moduleBaseName + L".cfg";
  } else {
    // Without a profile directory the settings live beside the module, so they still have a path
    // to load from and save to.
    paths.configPath = ReplaceExtension(GetModulePath(), L".cfg");
  }
  paths.silenceFile = paths.profileDirectory + L"\\" + paths.moduleBaseName + L"_silence.wav";
  return paths;
}

void LoadPathsAndSettings() {
  SetCurrentPaths(ResolvePaths());
  ReplaceSettings(LoadSettings(CurrentPaths().configPath));
}

void WriteSilenceFile() {
  bool written = false;
  const PluginPaths& paths = CurrentPaths();
  // With an empty directory the silence path would point at the drive root, so nothing is written
  // and the failure is logged.
  if (!paths.profileDirectory.empty()) {
    std::vector<int16_t> silence(kSilenceSamples, 0);
    std::vector<uint8_t> image;
    BuildWav(silence, kSilenceSampleRate, image);
    written = WriteFileBytes(paths.silenceFile, image) == kWriteOk;
  }
  if (!written) LogMessage("Failed to write silence WAV file to profile directory\n");
}

void FillVoicesFromScan() {
  // Voices already in the settings win; the scan only fills an empty list.
  if (!CurrentSettings().Voices.empty()) return;
  std::vector<VoiceConfig> voices = ScanInstalledVoices(CurrentPaths().dataDirectory);
  // Counted before the lambda moves the list away, as the log line below still needs the number.
  const size_t count = voices.size();
  ChangeSettings([&voices](Settings& s) {
    s.Voices = std::move(voices);
    s.CurrentVoice = 0;
  });
  if (count > 0) LogMessage("Found %u installed voice(s)\n", static_cast<unsigned>(count));
}

void StartEngine(HWND messageWindow) {
  if (StartSpeechWorker(messageWindow, WM_SPEECH_RESULT) != kWorkerStarted) {
    LogMessage("Failed to start speech engine thread\n");
  }
}

}  // namespace

int32_t StartPlugin() {
  if (IsPluginStarted()) return 0;
  LoadPathsAndSettings();
  FillVoicesFromScan();
  StartLearning(WordsFilePath(CurrentPaths().configPath, CurrentPaths().moduleBaseName));

  INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  if (!RegisterMainWindowClass()) {
    LogMessage("Failed to register window classes\n");
    return -1;
  }
  HWND window = CreateMessageWindow();
  if (window == nullptr) {
    LogMessage("Failed to create message window\n");
    // Undoes the registration above, so that a later start can register the class again.
    UnregisterMainWindowClass();
    return -1;
  }
  const PluginPaths& paths = CurrentPaths();
  if (paths.profileDirectory.empty()) {
    LogMessage("Cannot get Vrel profile directory - speech cannot be played into calls\n");
  }
  WriteSilenceFile();
  WriteTypingCueFile();
  StartPlayback(window, WindowPlaybackSink());
  StartTypingCue(window);
  ResetConversation();
  SetCallSink(EventsCallSink());
  // SlotOnEvent drops call events while this flag is false, so the call sink and playback must be
  // in place before it is raised.
  SetPluginStarted(true);

  // A worker that fails to start is only logged; start-up goes on and still returns 0.
  StartEngine(window);
  SetStatusText(std::wstring());
  LoadCurrentVoice();
  CreateMainWindow();
  SetTimer(window, kEmbedTimerId, kEmbedTimerMs, nullptr);
  TakeOverHostCalls();

  LogMessage("Started, data directory: %s, config: %s\n",
             WideToUtf8(paths.dataDirectory).c_str(), WideToUtf8(paths.configPath).c_str());
  return 0;
}

int32_t StopPlugin() {
  if (!IsPluginStarted()) return 0;
  SetPluginStarted(false);
  // The worker was given the message window for its results, so it stops before that window is
  // destroyed.
  StopSpeechWorker();
  StopPlayback();
  ForgetPreparedSpeech();
  StopTypingCue();
  ResetConversation();
  SetCallSink(CallSink());
  RestoreCallsAtStop();
  DestroyMainWindow();
  StopLearning();
  DestroyMessageWindow();
  UnregisterMainWindowClass();
  if (!SaveSettings(CurrentSettings(), CurrentPaths().configPath)) {
    LogMessage("Failed to save settings\n");
  }
  LogMessage("Stopped\n");
  return 0;
}

void UnloadPlugin() {
  // Detaching comes last because stopping still logs through the host.
  StopPlugin();
  DetachHost();
}

void ShowSettingsEntry(int32_t parentWindow) {
  // When stopped, the settings are read afresh; while running, a reload would replace the live
  // ones.
  if (!IsPluginStarted()) LoadPathsAndSettings();
  // The host passes its window handle as a 32-bit number.
  ShowSettingsDialog(
      reinterpret_cast<HWND>(static_cast<uintptr_t>(static_cast<uint32_t>(parentWindow))));
}

}  // namespace parlix
