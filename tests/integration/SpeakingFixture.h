// A started plug-in that speaks: the real sherpa-onnx library, the generated
// character voice (16 kHz, 256 samples per character, so the recording of a
// call holds exactly what the voice said) and the plug-in's main window,
// driven through the host simulator. Test thread only.
#pragma once

#include "PluginFixture.h"
#include "resource.h"

#include <windows.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace speaking {

using hostsim::CallEvent;
using hostsim::HostSimulator;
namespace ui = hostsim::parlix_ui;

constexpr DWORD kLongWaitMs = 120000;  // guards against hangs only
const std::wstring kVoice = L"vits-coqui-en-parlix-test";
const std::string kPrefix = "(vits-coqui-en-parlix-test) ";

inline size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Without the typing sound, whose files would join the speech in the calls'
// records: the tests of the sound switch it on.
const std::string kWithoutTypingCue = "{\"Conversation\": {\"TypingCue\": false}}";

// A started plug-in with the real library, a character voice and its main
// window; `call` (when not 0) is established before the start; `settings`
// (when not empty) is the settings file it starts with.
class Speaking {
 public:
  explicit Speaking(uint32_t call = 5, const std::string& settings = kWithoutTypingCue) {
    install.InstallLibrary();
    install.InstallVoice(kVoice);
    install.host.SetProfileDirectory(install.profileDir);
    if (!settings.empty()) install.WriteSettings(settings);
    if (call != 0) install.host.EstablishCall(call, CallEvent::kNone);
    install.Attach();
  }

  // Starts and waits until the voice is loaded.
  bool Start() {
    if (install.host.Start() != 0) return false;
    window = hostsim::FindProcessWindow(ui::kMainWindowClass);
    return window != nullptr && install.host.WaitForLog(" loaded in ", kLongWaitMs);
  }

  HWND Control(int id) const { return GetDlgItem(window, id); }
  std::string History() const { return hostsim::ControlTextUtf8(window, IDC_HISTORY_LOG); }
  std::string Activity() const { return hostsim::ControlTextUtf8(window, IDC_ACTIVITY_LABEL); }

  void Type(const std::wstring& text) {
    hostsim::TypeText(Control(IDC_INPUT_BOX), text);
    hostsim::PressEnter(Control(IDC_INPUT_BOX));
  }

  bool WaitForHistory(const std::string& text, size_t times = 1) {
    return HostSimulator::WaitUntil([&] { return Count(History(), text) >= times; },
                                    kLongWaitMs);
  }

  std::vector<std::string> Played(const std::string& method) const {
    return install.host.ParamsFor(method);
  }

  // The "PlayAudioFile" requests for speech files (not the silence file nor
  // the typing sound).
  std::vector<std::string> SpeechFiles() const {
    std::vector<std::string> files;
    for (const std::string& p : Played("PlayAudioFile")) {
      if (p.find("silence") == std::string::npos && p.find("typing") == std::string::npos) {
        files.push_back(p);
      }
    }
    return files;
  }

  bool WaitForSpeechFile(size_t count) {
    return HostSimulator::WaitUntil([&] { return SpeechFiles().size() >= count; }, kLongWaitMs);
  }

  // Waits for the history to hold `line` `times` times, noting every
  // activity text seen meanwhile.
  bool WaitNotingActivity(const std::string& line, std::set<std::string>& seen, size_t times = 1) {
    return HostSimulator::WaitUntil(
        [&] {
          seen.insert(Activity());
          return Count(History(), line) >= times;
        },
        kLongWaitMs);
  }

  testing_support::PluginInstall install;
  HWND window = nullptr;
};

}  // namespace speaking
