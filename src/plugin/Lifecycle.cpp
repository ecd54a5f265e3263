/*
 * Takes the plug-in from resolved paths to a running state and back. ResolvePaths fills the shared
 * path variables, the settings are read from the path it yields, and only then can the voice scan
 * tell whether they already list voices. StartPlugin creates the message window before the speech
 * worker that reports to it; StopPlugin ends the worker before it takes the windows down. The
 * Started flag guards both, so a repeated start or stop returns 0 and changes nothing.
 */
#include "plugin/Lifecycle.h"

#include "playback/CallState.h"
#include "playback/MessageWindow.h"
#include "playback/PlaybackController.h"
#include "plugin/HostInterface.h"
#include "plugin/HostMethods.h"
#include "settings/SettingsFile.h"
#include "speech/SpeechWorker.h"
#include "speech/Wav.h"
#include "ui/MainWindow.h"
#include "ui/SettingsDialog.h"
#include "ui/TextEntry.h"
#include "util/Log.h"
#include "util/PathUtil.h"
#include "util/PluginState.h"
#include "util/TextUtil.h"
#include "voices/InstalledVoices.h"

#include <commctrl.h>

#include <vector>

namespace parlix {

namespace {

constexpr int32_t kSilenceSamples = 3200;  // 0.2 s
constexpr int32_t kSilenceSampleRate = 16000;

// Registers a class; one that is still registered from an earlier start counts.
bool RegisterClassOnce(const WNDCLASSEXW& windowClass) {
  return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

bool RegisterWindowClasses() {
  WNDCLASSEXW messageClass = {};
  messageClass.cbSize = sizeof(messageClass);
  messageClass.lpfnWndProc = &MessageWindowProc;
  messageClass.hInstance = PluginModule;
  messageClass.lpszClassName = kMessageWindowClass;
  if (!RegisterClassOnce(messageClass)) return false;

  WNDCLASSEXW mainClass = {};
  mainClass.cbSize = sizeof(mainClass);
  mainClass.lpfnWndProc = &MainWindowProc;
  mainClass.hInstance = PluginModule;
  mainClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // Win32 takes a system colour index plus one in place of a brush, so that index 0 is not
  // mistaken for no brush.
  mainClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  mainClass.lpszClassName = kMainWindowClass;
  return RegisterClassOnce(mainClass);
}

void UnregisterWindowClasses() {
  UnregisterClassW(kMessageWindowClass, PluginModule);
  UnregisterClassW(kMainWindowClass, PluginModule);
}

void CreateUiFont() {
  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = 504;  // the size without iPaddedBorderWidth, accepted everywhere
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) {
    UiFont = CreateFontIndirectW(&metrics.lfMessageFont);
  }
}

void WriteSilenceFile() {
  bool written = false;
  if (!ProfileDirectory.empty()) {
    std::vector<int16_t> silence(kSilenceSamples, 0);
    std::vector<uint8_t> image;
    BuildWav(silence, kSilenceSampleRate, image);
    written = WriteFileBytes(SilenceFile, image) == kWriteOk;
  }
  if (!written) LogMessage("Failed to write silence WAV file to profile directory\n");
}

void FillVoicesFromScan() {
  // Voices listed in the settings win over the scan. When the list is replaced, the index goes
  // back to 0, since an old one would point into another list.
  if (!GlobalSettings.Voices.empty()) return;
  GlobalSettings.Voices = ScanInstalledVoices(DataDirectory);
  GlobalSettings.CurrentVoice = 0;
  const size_t count = GlobalSettings.Voices.size();
  if (count > 0) LogMessage("Found %u installed voice(s)\n", static_cast<unsigned>(count));
}

void StartEngine() {
  // The worker is given the window handle here, so SetMessageWindow must have run. A failure
  // leaves EngineRunning false, but the start goes on.
  EngineRunning = StartSpeechWorker(GetMessageWindow(), WM_SPEECH_RESULT) == kWorkerStarted;
  if (!EngineRunning) LogMessage("Failed to start speech engine thread\n");
}

// Closed to other threads first, then drained: an event posted before the
// close is drained and freed here, and none can be posted after it.
void DestroyMessageWindow() {
  HWND window = GetMessageWindow();
  if (window == nullptr) return;
  KillTimer(window, kPlaybackTimerId);
  KillTimer(window, kEmbedTimerId);
  SetMessageWindow(nullptr);
  DrainMessageWindowQueue(window);
  DestroyWindow(window);
}

}  // namespace

void ResolvePaths() {
  PluginModule = GetOwnModule();
  ModuleBaseName = GetModuleBaseName();
  DataDirectory = GetModuleDirectory() + L"\\" + ModuleBaseName;
  // Separators are stripped because each path below adds its own: C:\P with the base name Foo
  // gives C:\P\Foo.cfg and C:\P\Foo_silence.wav.
  ProfileDirectory = WithoutTrailingSeparators(HostGetProfileDirectory());
  if (!ProfileDirectory.empty()) {
    ConfigPath = ProfileDirectory + L"\\" + ModuleBaseName + L".cfg";
  } else {
    ConfigPath = ReplaceExtension(GetModulePath(), L".cfg");
  }
  // Not empty even without a profile directory, so WriteSilenceFile tests ProfileDirectory instead
  // of this path.
  SilenceFile = ProfileDirectory + L"\\" + ModuleBaseName + L"_silence.wav";
}

int32_t StartPlugin() {
  if (Started.load()) return 0;
  ResolvePaths();
  LoadSettings(ConfigPath);
  FillVoicesFromScan();

  INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  if (!RegisterWindowClasses()) {
    LogMessage("Failed to register window classes\n");
    return -1;
  }
  HWND window = CreateWindowExW(0, kMessageWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                nullptr, PluginModule, nullptr);
  if (window == nullptr) {
    LogMessage("Failed to create message window\n");
    UnregisterWindowClasses();
    return -1;
  }
  SetMessageWindow(window);
  CreateUiFont();
  if (ProfileDirectory.empty()) {
    LogMessage("Cannot get Vrel profile directory - speech cannot be played into calls\n");
  }
  WriteSilenceFile();
  Started.store(true);

  StartEngine();
  SetStatusText(std::wstring());
  LoadCurrentVoice();
  CreateMainWindow();
  SetTimer(window, kEmbedTimerId, kEmbedTimerMs, nullptr);
  TakeOverHostCalls();

  LogMessage("Started, data directory: %s, config: %s\n", WideToUtf8(DataDirectory).c_str(),
             WideToUtf8(ConfigPath).c_str());
  return 0;
}

int32_t StopPlugin() {
  if (!Started.load()) return 0;
  Started.store(false);
  // The worker stops while its target window still exists; results it has already posted wait in
  // the queue until DestroyMessageWindow drains them.
  StopSpeechWorker();
  DiscardPlayback();
  RestoreCallsAtStop();
  EngineRunning = false;
  DestroyMainWindow();
  DestroyMessageWindow();
  if (UiFont != nullptr) {
    DeleteObject(UiFont);
    UiFont = nullptr;
  }
  // Windows refuses to unregister a class while a window of it exists, so both windows go first.
  UnregisterWindowClasses();
  if (!SaveSettings(GlobalSettings, ConfigPath)) LogMessage("Failed to save settings\n");
  ForgetLastItem();
  LogMessage("Stopped\n");
  return 0;
}

void UnloadPlugin() {
  // Stopping still logs through the host, so the host is detached afterwards. If the plug-in was
  // not started, only the detaching happens.
  StopPlugin();
  DetachHost();
}

void ShowSettingsEntry(int32_t parentWindow) {
  // While stopped, the dialog needs freshly loaded settings; reloading while running would
  // overwrite the record in use.
  if (!Started.load()) {
    ResolvePaths();
    LoadSettings(ConfigPath);
  }
  // The host passes its window handle as a 32-bit number.
  ShowSettingsDialog(reinterpret_cast<HWND>(static_cast<uintptr_t>(static_cast<uint32_t>(parentWindow))));
}

}  // namespace parlix
