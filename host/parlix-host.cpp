// The demo host: attaches the plug-in as the softphone would, starts it with a
// call already established, types a text into the plug-in's window and presses
// Enter, waits until the speech has been played into the call, and prints what
// happened: the history, the host requests, the plug-in's log. It saves the
// call's recording and a screenshot of the plug-in's window.
//
//   parlix-host PLUGIN.dll --profile DIR [--text TEXT] [--call UID]
//               [--button N] [--record FILE.wav] [--screenshot FILE.bmp]
//               [--install-first ARCHIVE]
//               [--install ARCHIVE --install-text TEXT] [--dialogs DIR]
//               [--speak-list FILE [--manifest FILE]] [--memory]
//               [--wait TEXT] [--timeout MS]
//
// --install-first installs a voice archive the same way before --text is
// spoken, for a plug-in that starts without any voice (a fresh installation).
// --speak-list speaks the texts of a list file into the call one after
// another (see SpeakList.h) and writes what each became in the call into the
// --manifest file. --memory prints the process's memory before the voice is
// installed or loaded and once it has loaded.
// --button N creates host button N before the start, for a plug-in whose
// settings embed its window there; the screenshot then shows the host window.
// --install installs a voice archive through the settings dialog ("Download
// voices...", "Install from file..."), chooses the new voice and speaks
// --install-text with it. --dialogs saves pictures of the quick text row, the
// quick text dialog and the settings dialog into DIR.
// Without --text the demo only starts, waits for --wait (a log line) and stops.
// After the release it reports whether the plug-in and the speech library are
// still loaded in the process. The exit code is 0 when everything went as
// expected: the plug-in stopped with 0 and left nothing loaded.
#include "DemoDialogs.h"
#include "HostSim.h"
#include "ProcessMemory.h"
#include "SpeakList.h"
#include "UiDriver.h"
#include "resource.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

namespace ui = hostsim::parlix_ui;

struct Options {
  std::wstring dll;
  std::wstring profile;
  std::wstring text;
  uint32_t call = 0;
  int button = 0;
  std::wstring recording;
  std::wstring screenshot;
  std::wstring firstArchive;
  std::wstring archive;
  std::wstring installText;
  std::wstring dialogs;
  std::wstring speakList;
  std::wstring manifest;
  bool memory = false;
  std::string waitFor;
  DWORD timeoutMs = 180000;
};

bool ParseOptions(int argc, wchar_t** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == L"--profile" && hasValue) {
      options.profile = argv[++i];
    } else if (arg == L"--text" && hasValue) {
      options.text = argv[++i];
    } else if (arg == L"--call" && hasValue) {
      options.call = static_cast<uint32_t>(std::wcstoul(argv[++i], nullptr, 10));
    } else if (arg == L"--button" && hasValue) {
      options.button = static_cast<int>(std::wcstol(argv[++i], nullptr, 10));
    } else if (arg == L"--record" && hasValue) {
      options.recording = argv[++i];
    } else if (arg == L"--screenshot" && hasValue) {
      options.screenshot = argv[++i];
    } else if (arg == L"--install-first" && hasValue) {
      options.firstArchive = argv[++i];
    } else if (arg == L"--install" && hasValue) {
      options.archive = argv[++i];
    } else if (arg == L"--install-text" && hasValue) {
      options.installText = argv[++i];
    } else if (arg == L"--dialogs" && hasValue) {
      options.dialogs = argv[++i];
    } else if (arg == L"--speak-list" && hasValue) {
      options.speakList = argv[++i];
    } else if (arg == L"--manifest" && hasValue) {
      options.manifest = argv[++i];
    } else if (arg == L"--memory") {
      options.memory = true;
    } else if (arg == L"--wait" && hasValue) {
      options.waitFor = hostsim::ToUtf8(argv[++i]);
    } else if (arg == L"--timeout" && hasValue) {
      options.timeoutMs = static_cast<DWORD>(std::wcstoul(argv[++i], nullptr, 10));
    } else if (options.dll.empty()) {
      options.dll = arg;
    } else {
      return false;
    }
  }
  return !options.dll.empty();
}

void PrintLines(const char* title, const std::string& text) {
  std::printf("--- %s ---\n", title);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::printf("%s\n", line.c_str());
    start = end + 1;
  }
}

void PrintRequests(const hostsim::HostSimulator& host) {
  std::printf("--- host requests ---\n");
  for (const hostsim::HostRequest& request : host.Requests()) {
    std::printf("%s %s\n", request.method.c_str(), request.params.c_str());
  }
}

size_t CountLoads(const hostsim::HostSimulator& host) {
  size_t loads = 0;
  for (const std::string& line : host.LogLines()) {
    if (line.find(" loaded in ") != std::string::npos) ++loads;
  }
  return loads;
}

std::string LogText(const hostsim::HostSimulator& host) {
  std::string text;
  for (const std::string& line : host.LogLines()) text += line;
  return text;
}

// Types the text into the plug-in's input box, presses Enter and waits until
// the history shows it as spoken.
bool SpeakThroughWindow(HWND window, const std::wstring& text, DWORD timeoutMs) {
  HWND input = GetDlgItem(window, IDC_INPUT_BOX);
  if (input == nullptr) return false;
  std::printf("typing: %s\n", hostsim::ToUtf8(text).c_str());
  hostsim::TypeText(input, text);
  hostsim::PressEnter(input);
  // The line is written when the speech has ended; an error line ends the wait too.
  const std::string expected = hostsim::ToUtf8(text) + "\r\n";
  const auto history = [window] { return hostsim::ControlTextUtf8(window, IDC_HISTORY_LOG); };
  hostsim::HostSimulator::WaitUntil(
      [&] {
        const std::string now = history();
        return now.find(expected) != std::string::npos || now.find("] ! ") != std::string::npos;
      },
      timeoutMs);
  return history().find(expected) != std::string::npos;
}

bool SaveRecording(hostsim::HostSimulator& host, uint32_t call, const std::wstring& path) {
  const std::optional<hostsim::CallRecord> record = host.Call(call);
  if (!record) return false;
  std::printf("call %u heard: ", static_cast<unsigned>(call));
  for (const std::string& name : record->PlayedFileNames()) std::printf("%s ", name.c_str());
  std::printf("\nrecording: %u samples at %u Hz, %s\n",
              static_cast<unsigned>(record->recording.size()),
              static_cast<unsigned>(hostsim::kRecordingRate),
              record->RecordingHasSound() ? "with sound" : "silent");
  if (!path.empty()) {
    const bool saved = host.SaveRecording(call, path);
    std::printf("recording saved to %s: %s\n", hostsim::ToUtf8(path).c_str(), saved ? "yes" : "no");
    if (!saved) return false;
  }
  return record->RecordingHasSound();
}

bool TakeScreenshot(hostsim::HostSimulator& host, HWND window, int button,
                    const std::wstring& path) {
  HWND shown = button > 0 ? host.HostWindowHandle() : window;
  hostsim::HostSimulator::PumpMessages(300);  // let everything paint
  std::string error;
  const bool saved = hostsim::SaveWindowBitmap(shown, path, &error);
  std::printf("screenshot %s: %s\n", hostsim::ToUtf8(path).c_str(), saved ? "saved" : error.c_str());
  return saved;
}

// Installs the archive through the dialogs and waits until the plug-in has
// loaded a voice again; then makes the new voice (the last one) the current
// one, unless it already is.
bool InstallVoice(hostsim::HostSimulator& host, HWND window, const std::wstring& archive,
                  DWORD timeoutMs) {
  std::printf("installing %s through Settings > Download voices > Install from file\n",
              hostsim::ToUtf8(archive).c_str());
  hostsim::InstallThroughSettings seen;
  std::string error;
  const size_t loadsBefore = CountLoads(host);
  if (!hostsim::InstallVoiceArchive(window, archive, seen, &error)) {
    std::printf("installation failed: %s\n", error.c_str());
    return false;
  }
  std::printf("download dialog: %s\n", hostsim::ToUtf8(seen.status).c_str());
  std::printf("voices in the settings: ");
  for (const std::wstring& voice : seen.voices) std::printf("[%s] ", hostsim::ToUtf8(voice).c_str());
  std::printf("\n");
  // The changed voice list reloads the engine and the current voice.
  if (!hostsim::HostSimulator::WaitUntil([&] { return CountLoads(host) > loadsBefore; },
                                         timeoutMs)) {
    std::printf("no voice loaded after the installation\n");
    return false;
  }
  HWND combo = GetDlgItem(window, IDC_VOICE_COMBO);
  const int last = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0)) - 1;
  if (last < 0) return false;
  if (static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)) == last) return true;
  if (!hostsim::SelectComboItem(combo, last)) return false;
  return hostsim::HostSimulator::WaitUntil([&] { return CountLoads(host) > loadsBefore + 1; },
                                           timeoutMs);
}

// Installs the archive, chooses the new voice and speaks the text with it.
bool InstallAndSpeak(hostsim::HostSimulator& host, HWND window, const Options& options) {
  if (!InstallVoice(host, window, options.archive, options.timeoutMs)) return false;
  const bool spoken = SpeakThroughWindow(window, options.installText, options.timeoutMs);
  std::printf("spoken with the installed voice: %s\n", spoken ? "yes" : "no");
  return spoken;
}

// A clean unload leaves neither the plug-in nor the speech library it loaded
// in the process.
bool NothingLeftLoaded(const std::wstring& dll) {
  const size_t slash = dll.find_last_of(L"\\/");
  const std::wstring plugin = slash == std::wstring::npos ? dll : dll.substr(slash + 1);
  std::string left;
  for (const std::wstring& name : {plugin, std::wstring(L"sherpa-onnx-c-api.dll"),
                                   std::wstring(L"onnxruntime.dll")}) {
    if (GetModuleHandleW(name.c_str()) != nullptr) left += " " + hostsim::ToUtf8(name);
  }
  std::printf("still loaded after the release:%s\n", left.empty() ? " nothing" : left.c_str());
  return left.empty();
}

void PrintMemory(const char* when) {
  const hostsim::ProcessMemory memory = hostsim::MeasureProcessMemory();
  std::printf("memory %s: working set %llu KiB, commit charge %llu KiB, private committed %llu KiB\n",
              when, static_cast<unsigned long long>(memory.workingSet / 1024),
              static_cast<unsigned long long>(memory.commitCharge / 1024),
              static_cast<unsigned long long>(memory.committedPrivate / 1024));
}

// Speaks the list into the call and writes the manifest; true when every
// text was spoken.
bool SpeakListedTexts(hostsim::HostSimulator& host, HWND window, const Options& options) {
  std::vector<hostsim::SpeakItem> items;
  std::string error;
  if (!hostsim::ReadSpeakList(options.speakList, items, &error)) {
    std::printf("speak list: %s\n", error.c_str());
    return false;
  }
  const std::vector<hostsim::SpokenItem> results =
      hostsim::SpeakList(host, window, options.call, items, options.timeoutMs);
  bool ok = results.size() == items.size();
  for (const hostsim::SpokenItem& result : results) ok = ok && result.spoken;
  if (!options.manifest.empty() && !hostsim::WriteSpeakManifest(options.manifest, results)) {
    std::printf("cannot write the manifest %s\n", hostsim::ToUtf8(options.manifest).c_str());
    ok = false;
  }
  std::printf("spoken from the list: %u of %u\n", static_cast<unsigned>(results.size()),
              static_cast<unsigned>(items.size()));
  return ok;
}

bool SaveDialogPictures(HWND window, const std::wstring& directory) {
  std::string error;
  const bool saved = hostsim::SaveDialogScreenshots(window, directory, &error);
  std::printf("dialog pictures in %s: %s\n", hostsim::ToUtf8(directory).c_str(),
              saved ? "saved" : error.c_str());
  return saved;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: parlix-host PLUGIN.dll --profile DIR [--text TEXT] [--call UID] "
                 "[--button N] [--record FILE.wav] [--screenshot FILE.bmp] "
                 "[--install-first ARCHIVE] "
                 "[--install ARCHIVE --install-text TEXT] [--dialogs DIR] "
                 "[--speak-list FILE [--manifest FILE]] [--memory] [--wait TEXT] "
                 "[--timeout MS]\n");
    return 2;
  }
  hostsim::HostSimulator host;
  host.SetProfileDirectory(options.profile);
  if (options.call != 0) host.EstablishCall(options.call, hostsim::CallEvent::kNone);
  if (options.button > 0) {
    // The softphone's own buttons around the one that holds the plug-in.
    host.CreateButton(options.button + 1, 440, 28);
    host.CreateButton(options.button, 440, 380);
    host.CreateButton(options.button + 2, 440, 28);
  }
  std::string error;
  if (!host.Load(options.dll, &error)) {
    std::fprintf(stderr, "cannot load %s: %s\n", hostsim::ToUtf8(options.dll).c_str(), error.c_str());
    return 1;
  }
  const int32_t init = host.Init();
  std::printf("VrelPluginInit: %d\n", init);
  if (init != 0) return 1;
  std::printf("Plug-in information: %s\n", host.Info());

  if (options.memory && options.firstArchive.empty()) PrintMemory("before the start");
  const int32_t start = host.Start();
  std::printf("start: %d\n", start);
  bool ok = start == 0;
  if (ok && !options.waitFor.empty()) {
    const bool seen = host.WaitForLog(options.waitFor, options.timeoutMs);
    std::printf("waiting for \"%s\": %s\n", options.waitFor.c_str(), seen ? "seen" : "not seen");
    ok = seen;
  }
  HWND window = hostsim::FindProcessWindow(ui::kMainWindowClass);
  if (ok && !options.firstArchive.empty()) {
    if (options.memory) PrintMemory("before the voice is installed");
    ok = window != nullptr && InstallVoice(host, window, options.firstArchive, options.timeoutMs);
  }
  if (ok && options.memory) PrintMemory("with the voice loaded");
  if (ok && !options.speakList.empty()) {
    ok = window != nullptr && options.call != 0 && SpeakListedTexts(host, window, options);
  }
  if (ok && !options.text.empty()) {
    ok = window != nullptr && SpeakThroughWindow(window, options.text, options.timeoutMs);
    std::printf("spoken: %s\n", ok ? "yes" : "no");
  }
  if (ok && window != nullptr && !options.archive.empty()) {
    ok = InstallAndSpeak(host, window, options);
  }
  if (ok && (!options.text.empty() || !options.speakList.empty()) && options.call != 0) {
    ok = SaveRecording(host, options.call, options.recording);
  }
  if (ok && window != nullptr && !options.dialogs.empty()) ok = SaveDialogPictures(window, options.dialogs);
  if (window != nullptr) PrintLines("history", hostsim::ControlTextUtf8(window, IDC_HISTORY_LOG));
  if (window != nullptr && !options.screenshot.empty()) {
    ok = TakeScreenshot(host, window, options.button, options.screenshot) && ok;
  }
  const int32_t stop = host.Stop();
  std::printf("stop: %d\n", stop);
  PrintRequests(host);
  host.Release();
  PrintLines("plug-in log", LogText(host));
  ok = NothingLeftLoaded(options.dll) && stop == 0 && ok;
  return ok ? 0 : 1;
}
