// A softphone whose methods dispatch messages: whatever the plug-in handles
// inside "PlayAudioFile" (a part of the text's speech posted meanwhile, the
// typing sound's timer) must neither reorder nor drop the text's speech, nor
// cut the speech file that has just started. Through the built DLL and the
// host simulator (SetDuring).
#include "SettingsDialogFixture.h"
#include "SpeakingFixture.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

using speaking::Count;
using speaking::Speaking;
using hostsim::CallRecord;
using hostsim::HostSimulator;
using hostsim::PlayedFile;

constexpr DWORD kWaitMs = 60000;  // guards against hangs only
constexpr uint32_t kCall = 5;

bool IsSpeech(const PlayedFile& file) {
  return file.name == "Parlix_0.wav" || file.name == "Parlix_1.wav";
}

std::string JsonPath(const std::wstring& path) {
  std::string escaped;
  for (char c : hostsim::ToUtf8(path)) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return escaped;
}

// A manual-reset event of this process, named by its handle's number in a
// stand-in model.
struct TestEvent {
  TestEvent() : handle(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~TestEvent() { CloseHandle(handle); }
  TestEvent(const TestEvent&) = delete;
  TestEvent& operator=(const TestEvent&) = delete;
  std::string Number() const { return std::to_string(reinterpret_cast<uintptr_t>(handle)); }
  bool IsSet() const { return WaitForSingleObject(handle, 0) == WAIT_OBJECT_0; }
  HANDLE handle;
};

// The typed text's speech is being prepared, its first two sentences kept,
// the library held before the third, when Enter sends the text. Inside the
// "PlayAudioFile" of the first sentence the library is let go, and its last
// part is posted and handled there. The three sentences still play in order,
// each once, and the history holds the text once.
TEST(HostDispatch, APartPostedInsideTheFirstFileComesAfterTheKeptParts) {
  ASSERT_TRUE(testing_support::SilenceDebuggerOutput());
  testing_support::PluginInstall install;
  install.host.SetProfileDirectory(install.profileDir);
  ASSERT_TRUE(testing_support::MakeDirectories(install.dataDir));
  const std::wstring journal = install.root / L"journal.txt";
  SetEnvironmentVariableW(L"PARLIX_STANDIN_JOURNAL", journal.c_str());
  TestEvent reached;
  TestEvent gate;
  ASSERT_TRUE(testing_support::WriteTextFile(
      install.dataDir + L"\\a.onnx",
      testing_support::StandinModel("sample_rate=16000\nsamples_per_char=100\ngate_at=Ccc\n"
                                    "gate_reached=" + reached.Number() +
                                    "\nsentence_gate=" + gate.Number() + "\n")));
  ASSERT_TRUE(testing_support::WriteTextFile(install.dataDir + L"\\tokens.txt", "a 1\n"));
  const std::string config = testing_support::ConfigWithVoices(
      {testing_support::VoiceJson("A", "a.onnx", "\"Tokens\": \"tokens.txt\"")},
      "\"LibraryDir\": \"" + JsonPath(testing_support::StandinLibraryDir(L"full")) + "\",");
  install.WriteSettings("{\"Conversation\": {\"TypingCue\": false}, " + config.substr(1));
  install.host.EstablishCall(kCall, hostsim::CallEvent::kNone);
  install.Attach();
  ASSERT_EQ(install.host.Start(), 0);
  HWND window = hostsim::FindProcessWindow(hostsim::parlix_ui::kMainWindowClass);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(install.host.WaitForLog(" loaded in ", kWaitMs));
  auto releases = [&] {
    std::string content;
    testing_support::ReadFileBytes(journal, content);
    return Count(content, "\nrelease\n");
  };

  // Sentences of 2, 12 and 22 characters: their files tell them apart.
  const std::wstring text = L"A. Bbbbbbbbbb. Cccccccccccccccccccc.";
  HWND input = GetDlgItem(window, IDC_INPUT_BOX);
  hostsim::TypeText(input, text);
  ASSERT_TRUE(HostSimulator::WaitUntil([&] { return reached.IsSet(); }, kWaitMs))
      << "the text was not prepared";
  HostSimulator::PumpMessages(500);  // the first two sentences are kept meanwhile
  bool inside = false;
  install.host.SetDuring("PlayAudioFile", [&] {
    if (inside) return;
    inside = true;
    SetEvent(gate.handle);
    HostSimulator::WaitUntil([&] { return releases() >= 1; }, kWaitMs);
    HostSimulator::PumpMessages(300);  // the last part is posted and handled here
  });
  std::string journalBefore;
  testing_support::ReadFileBytes(journal, journalBefore);
  const size_t madeBefore = Count(journalBefore, "\ngenerate ");
  hostsim::PressEnter(input);
  const std::string line = "(A) " + hostsim::ToUtf8(text) + "\r\n";
  ASSERT_TRUE(HostSimulator::WaitUntil(
      [&] { return Count(hostsim::ControlTextUtf8(window, IDC_HISTORY_LOG), line) == 1; },
      kWaitMs))
      << hostsim::ControlTextUtf8(window, IDC_HISTORY_LOG);
  HostSimulator::PumpMessages(1000);
  install.host.SetDuring("PlayAudioFile", nullptr);
  EXPECT_TRUE(inside);

  const CallRecord call = *install.host.Call(kCall);
  std::vector<PlayedFile> speech;
  for (const PlayedFile& file : call.played) {
    if (IsSpeech(file)) speech.push_back(file);
  }
  ASSERT_EQ(speech.size(), 3u) << "each sentence once";
  // 150 ms of lead before each, 100 ms of tail after the last.
  EXPECT_EQ(speech[0].fileSamples, 2400 + 2 * 100);
  EXPECT_EQ(speech[1].fileSamples, 2400 + 12 * 100);
  // The last sentence is made on its own, without the blank before it.
  EXPECT_EQ(speech[2].fileSamples, 2400 + 21 * 100 + 1600);
  for (const PlayedFile& file : speech) EXPECT_EQ(file.end, hostsim::PlayEnd::kCompleted);
  std::string content;
  testing_support::ReadFileBytes(journal, content);
  EXPECT_EQ(Count(content, "\ngenerate "), madeBefore)
      << "Enter made nothing anew: the prepared speech was used: " << content;
  EXPECT_EQ(Count(hostsim::ControlTextUtf8(window, IDC_HISTORY_LOG), "\r\n"), 1u);
  ASSERT_EQ(install.host.Stop(), 0);
  SetEnvironmentVariableW(L"PARLIX_STANDIN_JOURNAL", nullptr);
}

// The user goes on typing as a text is sent, so the typing sound is wanted
// and playing when the speech starts; inside the speech's "PlayAudioFile" the
// host handles the typing sound's timer for longer than the sound lasts. The
// speech is not cut: the call counts as spoken into from before the host is
// asked.
TEST(HostDispatch, TheTypingSoundNeverReplacesASpeechFileThatHasJustStarted) {
  Speaking plugin(kCall, "{\"Conversation\": {\"TypingCue\": true}}");
  ASSERT_TRUE(plugin.Start()) << plugin.install.host.LogText();
  bool inside = false;
  plugin.install.host.SetDuring("PlayAudioFile", [&] {
    const std::string request = plugin.Played("PlayAudioFile").back();
    if (inside || request.find("Parlix_typing") != std::string::npos ||
        request.find("silence") != std::string::npos) {
      return;
    }
    inside = true;
    HostSimulator::PumpMessages(1500);  // longer than the typing sound's 1.2 s
  });
  HWND input = plugin.Control(IDC_INPUT_BOX);
  // About three seconds of speech.
  hostsim::TypeText(input, L"Speech that is long enough to still play " + std::wstring(150, L'x'));
  hostsim::PressEnter(input);
  hostsim::TypeText(input, L"n");  // the next text begins at once: the sound plays
  ASSERT_TRUE(plugin.WaitForHistory("xxx\r\n")) << plugin.History();
  plugin.install.host.SetDuring("PlayAudioFile", nullptr);
  EXPECT_TRUE(inside);

  const CallRecord call = *plugin.install.host.Call(kCall);
  size_t speechFiles = 0;
  for (const PlayedFile& file : call.played) {
    if (!IsSpeech(file)) continue;
    ++speechFiles;
    EXPECT_EQ(file.end, hostsim::PlayEnd::kCompleted) << file.name << " was cut";
    for (const PlayedFile& other : call.played) {
      if (other.name != "Parlix_typing.wav") continue;
      EXPECT_FALSE(other.startTick >= file.startTick &&
                   other.startTick < file.startTick + file.playedMs)
          << "the typing sound started while " << file.name << " played";
    }
  }
  EXPECT_EQ(speechFiles, 1u);
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

}  // namespace
