// The main job through the built DLL: text typed into the plug-in's window is
// synthesised by the real sherpa-onnx library with a generated voice and
// played into the simulated softphone's call; local playback without a call;
// Stop, Repeat and the end of a call while it is spoken into.
#include "SpeakingFixture.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

using testing_support::PluginInstall;

namespace {

using namespace speaking;

TEST(Speaking, TypedTextIsSpokenIntoTheEstablishedCall) {
  Speaking plugin(5);
  ASSERT_TRUE(plugin.Start()) << plugin.install.host.LogText();
  // The call was taken over at start: its microphone is silenced.
  EXPECT_EQ(plugin.Played("PlayAudioFile"),
            std::vector<std::string>{"{\"file\":\"Parlix_silence.wav\",\"uid\":5}"});
  plugin.Type(L"  Hello world\r\n");
  EXPECT_EQ(hostsim::ControlText(plugin.window, IDC_INPUT_BOX), L"") << "the box is emptied";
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

// The length of the character voice's speech grows with the text: this one
// plays for several seconds, long enough to act while it plays.
const std::wstring kLongText =
    L"This text is long enough to keep the call busy for a few seconds while the test acts, "
    L"and then some more words follow so that nothing ends too early.";

TEST(Speaking, StopCutsTheCallOffAndRepeatPlaysItAgain) {
  Speaking plugin(5);
  ASSERT_TRUE(plugin.Start()) << plugin.install.host.LogText();
  EXPECT_FALSE(IsWindowEnabled(plugin.Control(IDC_REPEAT_BUTTON)));
  plugin.Type(kLongText);
  EXPECT_TRUE(IsWindowEnabled(plugin.Control(IDC_STOP_BUTTON))) << "generating";
  ASSERT_TRUE(plugin.WaitForSpeechFile(1));
  EXPECT_EQ(plugin.Activity().rfind("Playing: This text is long", 0), 0u) << plugin.Activity();
  ASSERT_TRUE(hostsim::ClickButton(plugin.Control(IDC_STOP_BUTTON)));
  EXPECT_TRUE(Count(plugin.History(), "some more words follow so that nothing ends too early. "
                                      "[stopped]\r\n") == 1)
      << plugin.History();
  // The silence file cut the speech off at once.
  EXPECT_EQ(plugin.Played("PlayAudioFile").back(), "{\"file\":\"Parlix_silence.wav\",\"uid\":5}");
  const hostsim::CallRecord afterStop = *plugin.install.host.Call(5);
  EXPECT_EQ(afterStop.played[1].end, hostsim::PlayEnd::kCut);
  EXPECT_FALSE(IsWindowEnabled(plugin.Control(IDC_STOP_BUTTON)));
  EXPECT_EQ(plugin.Activity(), "");

  // Repeat plays the same samples again, without synthesis: the first
  // clause of the long sentence that was cut off, then the rest.
  ASSERT_TRUE(hostsim::ClickButton(plugin.Control(IDC_REPEAT_BUTTON)));
  ASSERT_TRUE(plugin.WaitForSpeechFile(2));
  ASSERT_TRUE(plugin.WaitForHistory("ends too early.\r\n")) << plugin.History();
  const hostsim::CallRecord afterRepeat = *plugin.install.host.Call(5);
  ASSERT_EQ(afterRepeat.played.size(), afterStop.played.size() + 2);
  EXPECT_EQ(afterRepeat.played[afterStop.played.size()].fileSamples,
            afterStop.played[1].fileSamples);
  EXPECT_EQ(afterRepeat.played.back().end, hostsim::PlayEnd::kCompleted);

  // After a stop and start of the plug-in there is nothing to repeat.
  ASSERT_EQ(plugin.install.host.Stop(), 0);
  ASSERT_EQ(plugin.install.host.Start(), 0);
  plugin.window = hostsim::FindProcessWindow(ui::kMainWindowClass);
  ASSERT_NE(plugin.window, nullptr);
  EXPECT_FALSE(IsWindowEnabled(plugin.Control(IDC_REPEAT_BUTTON)));
  const size_t files = plugin.Played("PlayAudioFile").size();
  hostsim::SendCommand(plugin.window, IDC_REPEAT_BUTTON);
  HostSimulator::PumpMessages(300);
  EXPECT_EQ(plugin.Played("PlayAudioFile").size(), files);
  // The history of the earlier start is still shown.
  EXPECT_EQ(Count(plugin.History(), "[stopped]"), 1u);
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

TEST(Speaking, ACallThatEndsWhileSpokenIntoEndsTheItem) {
  Speaking plugin(5);
  ASSERT_TRUE(plugin.Start()) << plugin.install.host.LogText();
  plugin.Type(kLongText);
  ASSERT_TRUE(plugin.WaitForSpeechFile(1));
  plugin.install.host.CloseCall(5);  // the event comes from another thread
  ASSERT_TRUE(plugin.WaitForHistory("ends too early. [call ended]\r\n")) << plugin.History();
  // Nothing goes to the host for the closed call, now or at stop.
  ASSERT_EQ(plugin.install.host.Stop(), 0);
  EXPECT_TRUE(plugin.Played("SetAudioInput").empty());
}

TEST(Speaking, AHostThatNeverReportsTheEndOfAFileIsTimedOut) {
  Speaking plugin(5);
  plugin.install.host.SetAudioErrorCountFrozen(true);
  ASSERT_TRUE(plugin.Start()) << plugin.install.host.LogText();
  plugin.Type(L"Short");
  ASSERT_TRUE(plugin.WaitForSpeechFile(1));
  const DWORD played = GetTickCount();
  ASSERT_TRUE(plugin.WaitForHistory(kPrefix + "Short\r\n")) << plugin.History();
  // Not before the item's length (about 0.3 s here) plus five seconds.
  EXPECT_GE(GetTickCount() - played, 5000u);
  EXPECT_EQ(Count(plugin.install.host.LogText(),
                  "Parlix: End of playback not reported, assuming finished\n"),
            1u);
  ASSERT_EQ(plugin.install.host.Stop(), 0);
}

TEST(Speaking, WithoutACallOrWhenTheHostCannotPlaySpeechPlaysLocally) {
  struct Case {
    const char* name;
    uint32_t call;
    bool hostPlays;
  };
  const Case cases[] = {{"no call", 0, true}, {"host cannot play into calls", 5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Speaking plugin(c.call);
    plugin.install.host.SetPlaybackAvailable(c.hostPlays);
    ASSERT_TRUE(plugin.Start()) << plugin.install.host.LogText();
    plugin.Type(L"Played on the local sound device");
    std::string activity;
    ASSERT_TRUE(HostSimulator::WaitUntil(
        [&] {
          const std::string now = plugin.Activity();
          if (!now.empty()) activity = now;
          return Count(plugin.History(), "local sound device\r\n") == 1;
        },
        kLongWaitMs))
        << plugin.History();
    EXPECT_EQ(activity, "Playing locally (no call): Played on the local sound device");
    if (c.call != 0) {
      EXPECT_EQ(plugin.install.host.Call(c.call)->PlayedFileNames(),
                std::vector<std::string>{}) << "nothing reached the call";
    }
    ASSERT_EQ(plugin.install.host.Stop(), 0);
  }
}

TEST(Speaking, TheVoiceComboLoadsAndSpeaksWithTheChosenVoice) {
  Speaking plugin(5);
  plugin.install.InstallVoice(L"vits-coqui-en-parlix-test-3spk");
  ASSERT_TRUE(plugin.Start()) << plugin.install.host.LogText();
  HWND combo = plugin.Control(IDC_VOICE_COMBO);
  EXPECT_EQ(hostsim::ComboItems(combo),
            (std::vector<std::wstring>{kVoice, L"vits-coqui-en-parlix-test-3spk"}));
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
  ASSERT_TRUE(hostsim::SelectComboItem(combo, 1));
  EXPECT_EQ(hostsim::ControlText(plugin.window, IDC_STATUS_LABEL), L"Loading...");
  ASSERT_TRUE(plugin.install.host.WaitForLog("-3spk\\model.onnx loaded in ", kLongWaitMs));
  ASSERT_TRUE(HostSimulator::WaitUntil(
      [&] { return hostsim::ControlText(plugin.window, IDC_STATUS_LABEL).empty(); }, kLongWaitMs));
  // Choosing the voice that is already current loads nothing.
  ASSERT_TRUE(hostsim::SelectComboItem(combo, 1));
  EXPECT_EQ(hostsim::ControlText(plugin.window, IDC_STATUS_LABEL), L"");
  plugin.Type(L"With the other voice");
  ASSERT_TRUE(plugin.WaitForHistory("(vits-coqui-en-parlix-test-3spk) With the other voice\r\n"))
      << plugin.History();
  ASSERT_EQ(plugin.install.host.Stop(), 0);
  EXPECT_EQ(Count(plugin.install.host.LogText(), " loaded in "), 2u);
  std::string saved;
  ASSERT_TRUE(
      testing_support::ReadFileBytes(plugin.install.profileDir + L"\\Parlix.cfg", saved));
  EXPECT_NE(saved.find("\"CurrentVoice\" : 1"), std::string::npos) << saved;
}

TEST(Speaking, StopOfThePluginInTheMiddleLeavesNothingBehind) {
  enum class Moment { kSynthesis, kInCall, kLocal };
  struct Case {
    const char* name;
    Moment moment;
  };
  const Case cases[] = {{"during synthesis", Moment::kSynthesis},
                        {"during playback into a call", Moment::kInCall},
                        {"during local playback", Moment::kLocal}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Speaking plugin(c.moment == Moment::kLocal ? 0 : 5);
    ASSERT_TRUE(plugin.Start()) << plugin.install.host.LogText();
    plugin.Type(kLongText);
    if (c.moment == Moment::kInCall) {
      ASSERT_TRUE(plugin.WaitForSpeechFile(1));
    }
    if (c.moment == Moment::kLocal) {
      ASSERT_TRUE(HostSimulator::WaitUntil(
          [&] { return plugin.Activity().rfind("Playing locally", 0) == 0; }, kLongWaitMs));
    }
    ASSERT_EQ(plugin.install.host.Stop(), 0);
    EXPECT_EQ(plugin.install.host.LogLines().back(), "Parlix: Stopped\n");
    EXPECT_EQ(Count(plugin.History(), "[stopped]"), 0u) << "no history line at stop";
    // No window, no timer target, no open file: the speech files can go.
    EXPECT_EQ(hostsim::FindProcessWindow(ui::kMainWindowClass), nullptr);
    EXPECT_EQ(hostsim::FindProcessMessageWindow(ui::kMessageWindowClass), nullptr);
    for (const wchar_t* file : {L"Parlix_0.wav", L"Parlix_1.wav", L"Parlix_silence.wav"}) {
      const std::wstring path = plugin.install.profileDir + L"\\" + file;
      if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        EXPECT_TRUE(DeleteFileW(path.c_str())) << hostsim::ToUtf8(path);
      }
    }
    if (c.moment != Moment::kLocal) {
      EXPECT_EQ(plugin.Played("SetAudioInput"),
                std::vector<std::string>{"{\"configured\":true,\"uid\":5}"});
      EXPECT_EQ(plugin.install.host.Call(5)->input, hostsim::AudioInput::kMicrophone);
    }
    // Nothing arrives later for a request dropped at stop.
    const size_t requests = plugin.install.host.Requests().size();
    HostSimulator::PumpMessages(500);
    EXPECT_EQ(plugin.install.host.Requests().size(), requests);
  }
}

TEST(Speaking, VoicesInFoldersBeyondAsciiSpeak) {
  // Each case runs in a fresh plug-in start, but espeak-ng's data directory
  // is fixed for the process by the first voice that uses it: the Piper
  // voice comes first, so its folder beyond ASCII is the one espeak-ng reads.
  struct Case {
    const char* name;
    std::wstring generated;
    std::wstring folder;
    std::string prefix;
  };
  const Case cases[] = {
      {"Piper voice, Cyrillic folder", L"vits-piper-en_US-parlix-test",
       L"\u0413\u043E\u043B\u043E\u0441 en_US", "(\xD0\x93\xD0\xBE\xD0\xBB\xD0\xBE\xD1\x81 en_US) "},
      {"character voice, accented folder", kVoice, L"Coqui \u00E9",
       "(Coqui \xC3\xA9) "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PluginInstall install;
    install.InstallLibrary();
    install.InstallVoice(c.generated, c.folder);
    install.host.SetProfileDirectory(install.profileDir);
    install.host.EstablishCall(5, CallEvent::kNone);
    install.Attach();
    ASSERT_EQ(install.host.Start(), 0);
    ASSERT_TRUE(install.host.WaitForLog(" loaded in ", kLongWaitMs)) << install.host.LogText();
    // The load line names the folder as it is written.
    EXPECT_NE(install.host.LogText().find("Parlix: Model " +
                                          hostsim::ToUtf8(install.dataDir + L"\\" + c.folder)),
              std::string::npos)
        << install.host.LogText();
    HWND window = hostsim::FindProcessWindow(ui::kMainWindowClass);
    ASSERT_NE(window, nullptr);
    hostsim::TypeText(GetDlgItem(window, IDC_INPUT_BOX), L"Hello");
    hostsim::PressEnter(GetDlgItem(window, IDC_INPUT_BOX));
    ASSERT_TRUE(HostSimulator::WaitUntil(
        [&] {
          return hostsim::ControlTextUtf8(window, IDC_HISTORY_LOG).find(c.prefix + "Hello\r\n") !=
                 std::string::npos;
        },
        kLongWaitMs))
        << hostsim::ControlTextUtf8(window, IDC_HISTORY_LOG) << install.host.LogText();
    EXPECT_TRUE(install.host.Call(5)->RecordingHasSound());
    ASSERT_EQ(install.host.Stop(), 0);
  }
}

}  // namespace
