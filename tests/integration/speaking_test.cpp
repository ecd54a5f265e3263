// The main job through the built DLL: text typed into the plug-in's window is
// synthesised by the real sherpa-onnx library with a generated voice and
// played into the simulated softphone's call; local playback without a call;
// Stop, Repeat and the end of a call while it is spoken into.
#include "PluginFixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

using hostsim::CallEvent;
using hostsim::HostSimulator;
using testing_support::PluginInstall;
namespace ui = hostsim::parlix_ui;

namespace {

constexpr DWORD kLongWaitMs = 120000;  // guards against hangs only
const std::wstring kVoice = L"vits-coqui-en-parlix-test";
const std::string kPrefix = "(vits-coqui-en-parlix-test) ";

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A started plug-in with the real library, a character voice and its main
// window; `call` (when not 0) is established before the start.
class Speaking {
 public:
  explicit Speaking(uint32_t call = 5) {
    install.InstallLibrary();
    install.InstallVoice(kVoice);
    install.host.SetProfileDirectory(install.profileDir);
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
  std::string History() const { return hostsim::ControlTextUtf8(window, ui::kHistoryLog); }
  std::string Activity() const { return hostsim::ControlTextUtf8(window, ui::kActivityLabel); }

  void Type(const std::wstring& text) {
    hostsim::TypeText(Control(ui::kInputBox), text);
    hostsim::PressEnter(Control(ui::kInputBox));
  }

  bool WaitForHistory(const std::string& text, size_t times = 1) {
    return HostSimulator::WaitUntil([&] { return Count(History(), text) >= times; },
                                    kLongWaitMs);
  }

  std::vector<std::string> Played(const std::string& method) const {
    std::vector<std::string> params;
    for (const hostsim::HostRequest& r : install.host.RequestsFor(method)) params.push_back(r.params);
    return params;
  }

  PluginInstall install;
  HWND window = nullptr;
};

TEST(Speaking, TypedTextIsSpokenIntoTheEstablishedCall) {
  Speaking plugin(5);
  ASSERT_TRUE(plugin.Start()) << plugin.install.host.LogText();
  // The call was taken over at start: its microphone is silenced.
  EXPECT_EQ(plugin.Played("PlayAudioFile"),
            std::vector<std::string>{"{\"file\":\"Parlix_silence.wav\",\"uid\":5}"});
  plugin.Type(L"  Hello world\r\n");
  EXPECT_EQ(hostsim::ControlText(plugin.window, ui::kInputBox), L"") << "the box is emptied";
  ASSERT_TRUE(plugin.WaitForHistory(kPrefix + "Hello world\r\n")) << plugin.History();

  const std::vector<std::string> played = plugin.Played("PlayAudioFile");
  ASSERT_EQ(played.size(), 2u);
  EXPECT_EQ(played[1], "{\"file\":\"Parlix_1.wav\",\"uid\":5}");
  const std::optional<hostsim::CallRecord> call = plugin.install.host.Call(5);
  ASSERT_TRUE(call.has_value());
  EXPECT_EQ(call->PlayedFileNames(),
            (std::vector<std::string>{"Parlix_silence.wav", "Parlix_1.wav"}));
  EXPECT_TRUE(call->RecordingHasSound());
  EXPECT_EQ(call->played.back().end, hostsim::PlayEnd::kCompleted);
  // "[hh:mm:ss] " before the line.
  const std::string history = plugin.History();
  ASSERT_GE(history.size(), 11u);
  EXPECT_EQ(history[0], '[');
  EXPECT_EQ(history.substr(9, 2), "] ");
  EXPECT_EQ(plugin.Activity(), "");

  ASSERT_EQ(plugin.install.host.Stop(), 0);
  // The switched call gets its microphone back.
  EXPECT_EQ(plugin.Played("SetAudioInput"),
            std::vector<std::string>{"{\"configured\":true,\"uid\":5}"});
  EXPECT_EQ(plugin.install.host.Call(5)->input, hostsim::AudioInput::kMicrophone);
}

TEST(Speaking, ThreeTextsInARowPlayOneAfterAnother) {
  Speaking plugin(5);
  ASSERT_TRUE(plugin.Start()) << plugin.install.host.LogText();
  for (const wchar_t* text : {L"one", L"two", L"three"}) plugin.Type(text);
  ASSERT_TRUE(plugin.WaitForHistory(kPrefix + "three")) << plugin.History();
  const std::string history = plugin.History();
  const size_t one = history.find(kPrefix + "one\r\n");
  const size_t two = history.find(kPrefix + "two\r\n");
  const size_t three = history.find(kPrefix + "three\r\n");
  EXPECT_LT(one, two);
  EXPECT_LT(two, three);
  EXPECT_EQ(plugin.install.host.Call(5)->PlayedFileNames(),
            (std::vector<std::string>{"Parlix_silence.wav", "Parlix_1.wav", "Parlix_0.wav",
                                      "Parlix_1.wav"}));
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

}  // namespace
