// The settings dialog's result applied to the running plug-in: engine and
// voice reloads seen in the worker's log lines and the status line, speech
// stopped for a reload, the microphone mode of calls, the main window's
// embedding, on-top state and placement. The speech library is the tests'
// stand-in, which loads its "models" (small text files) at once.
//
// The speech worker runs during these tests: observations are collected
// while the plug-in runs and checked after it has stopped.
#include "SettingsDialogFixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using hostsim::DialogStep;
using testing_support::ConfigWithVoices;
using testing_support::DialogTest;
using testing_support::VoiceJson;
namespace main_ui = hostsim::parlix_ui;
namespace ui = testing_support::settings_ui;

constexpr DWORD kWaitMs = 60000;

std::string JsonPath(const std::wstring& path) {
  std::string text = hostsim::ToUtf8(path);
  std::string escaped;
  for (char c : text) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return escaped;
}

size_t CountContaining(const std::vector<std::string>& lines, const std::string& part) {
  return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.find(part) != std::string::npos;
  }));
}

class ApplyTest : public DialogTest {
 protected:
  // Voices "a" and "b" for the stand-in library; b speaks half a second per
  // character.
  void InstallStandinVoices() {
    WriteVoiceFile(L"a\\a.onnx", "sample_rate=16000\n");
    WriteVoiceFile(L"a\\alt.onnx", "sample_rate=16000\n");
    WriteVoiceFile(L"b\\b.onnx", "sample_rate=16000\nsamples_per_char=8000\n");
    WriteVoiceFile(L"a\\tokens.txt", "a 1\n");
    WriteVoiceFile(L"b\\tokens.txt", "a 1\n");
    WriteConfig(ConfigWithVoices(
        {VoiceJson("a", "a\\\\a.onnx", "\"Tokens\": \"a\\\\tokens.txt\""),
         VoiceJson("b", "b\\\\b.onnx", "\"Tokens\": \"b\\\\tokens.txt\"")},
        "\"LibraryDir\": \"" + JsonPath(testing_support::StandinLibraryDir(L"full")) + "\","));
  }

  void WriteVoiceFile(const std::wstring& relative, const std::string& content) {
    const std::wstring path = install.dataDir + L"\\" + relative;
    testing_support::MakeDirectories(path.substr(0, path.find_last_of(L'\\')));
    testing_support::WriteTextFile(path, content);
  }

  std::wstring Status() const { return hostsim::ControlText(mainWindow, main_ui::kStatusLabel); }

  size_t LibraryLoads() const {
    return CountContaining(install.host.LogLines(), "Parlix: Loaded ");
  }
  size_t ModelLoads(const std::wstring& relativeModel) const {
    return CountContaining(install.host.LogLines(),
                           "Parlix: Model " + hostsim::ToUtf8(install.dataDir + L"\\" +
                                                              relativeModel) + " loaded in ");
  }

  bool WaitForModelLoads(const std::wstring& relativeModel, size_t count) {
    return install.host.WaitUntil([&] { return ModelLoads(relativeModel) >= count; }, kWaitMs);
  }

  // Speaks `text` through the input box.
  void Say(const std::wstring& text) {
    HWND input = GetDlgItem(mainWindow, main_ui::kInputBox);
    hostsim::TypeText(input, text);
    hostsim::PressEnter(input);
  }
};

// What one settings change did, seen right after the dialog and once the
// worker has answered.
struct Observed {
  std::string name;
  bool dialogRan = false;
  std::wstring statusAfterDialog;
  size_t libraryLoads = 0;
  size_t loadsOfA = 0;
  size_t loadsOfB = 0;
};

TEST_F(ApplyTest, OnlyChangesThatNeedItReloadTheEngineOrTheVoice) {
  InstallStandinVoices();
  Start();
  std::vector<Observed> seen;
  const bool initial = WaitForModelLoads(L"a\\a.onnx", 1);
  struct Change {
    const char* name;
    std::function<void(HWND)> edit;
    const wchar_t* waitForModel;  // a model whose next load ends the wait
  };
  const Change changes[] = {
      {"name, speaker and speed",
       [](HWND d) {
         hostsim::SetItemText(d, ui::kName, L"renamed");
         hostsim::SetItemText(d, ui::kSpeakerId, L"3");
         hostsim::SetItemText(d, ui::kSpeed, L"1,5");
       },
       nullptr},
      {"another current voice", [](HWND d) { hostsim::SelectListRow(d, ui::kVoiceList, 1); },
       L"b\\b.onnx"},
      {"the same settings again", [](HWND) {}, nullptr},
      {"a model path of another voice",
       [](HWND d) {
         hostsim::SelectListRow(d, ui::kVoiceList, 0);
         hostsim::SetItemText(d, ui::kModel, L"a\\alt.onnx");
         hostsim::SelectListRow(d, ui::kVoiceList, 1);
       },
       L"b\\b.onnx"},
      {"the language", [](HWND d) { hostsim::SetItemText(d, ui::kLang, L"en-us"); },
       L"b\\b.onnx"},
      {"the number of threads", [](HWND d) { hostsim::SetItemText(d, ui::kNumThreads, L"3"); },
       L"b\\b.onnx"},
      {"the number of voices",
       [](HWND d) {
         hostsim::ClickButton(GetDlgItem(d, ui::kAdd));
         hostsim::SelectListRow(d, ui::kVoiceList, 1);
       },
       L"b\\b.onnx"},
  };
  for (const Change& change : changes) {
    Observed o;
    o.name = change.name;
    const size_t before = change.waitForModel ? ModelLoads(change.waitForModel) : 0;
    o.dialogRan = RunFromMenu({{ui::kTitle,
                                [&](HWND dialog) {
                                  change.edit(dialog);
                                  hostsim::PostClick(dialog, IDOK);
                                }}},
                              nullptr);
    o.statusAfterDialog = Status();  // before any answer of the worker is handled
    if (change.waitForModel != nullptr) WaitForModelLoads(change.waitForModel, before + 1);
    o.libraryLoads = LibraryLoads();
    o.loadsOfA = ModelLoads(L"a\\a.onnx");
    o.loadsOfB = ModelLoads(L"b\\b.onnx");
    seen.push_back(o);
  }
  ASSERT_EQ(install.host.Stop(), 0);

  ASSERT_TRUE(initial) << install.host.LogText();
  struct Expected {
    const wchar_t* status;
    size_t libraryLoads, loadsOfA, loadsOfB;
  };
  const Expected expected[] = {
      {L"", 1, 1, 0},          {L"Loading...", 1, 1, 1}, {L"", 1, 1, 1},
      {L"Loading...", 2, 1, 2}, {L"Loading...", 3, 1, 3}, {L"Loading...", 4, 1, 4},
      {L"Loading...", 5, 1, 5},
  };
  ASSERT_EQ(seen.size(), sizeof(expected) / sizeof(expected[0]));
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(seen[i].name);
    EXPECT_TRUE(seen[i].dialogRan);
    EXPECT_EQ(seen[i].statusAfterDialog, expected[i].status);
    EXPECT_EQ(seen[i].libraryLoads, expected[i].libraryLoads) << install.host.LogText();
    EXPECT_EQ(seen[i].loadsOfA, expected[i].loadsOfA);
    EXPECT_EQ(seen[i].loadsOfB, expected[i].loadsOfB);
  }
}

TEST_F(ApplyTest, AReloadStopsTheSpeechThatPlaysWhileARenameDoesNot) {
  InstallStandinVoices();
  Start();
  HWND activity = GetDlgItem(mainWindow, main_ui::kActivityLabel);
  bool playing = false;
  bool stillPlaying = false;
  bool renamed = false;
  bool reloaded = false;
  hostsim::SelectComboItem(GetDlgItem(mainWindow, main_ui::kVoiceCombo), 1);  // b: slow speech
  Say(L"a rather long sentence to speak");
  playing = install.host.WaitUntil(
      [&] { return hostsim::WindowText(activity).rfind(L"Playing locally", 0) == 0; }, kWaitMs);
  renamed = RunFromMenu({{ui::kTitle,
                          [](HWND dialog) {
                            hostsim::SetItemText(dialog, ui::kName, L"bee");
                            hostsim::PostClick(dialog, IDOK);
                          }}},
                        nullptr);
  stillPlaying = hostsim::WindowText(activity).rfind(L"Playing locally", 0) == 0;
  reloaded = RunFromMenu({{ui::kTitle,
                           [](HWND dialog) {
                             hostsim::SetItemText(dialog, ui::kNumThreads, L"1");
                             hostsim::PostClick(dialog, IDOK);
                           }}},
                         nullptr);
  const std::wstring activityAfter = hostsim::WindowText(activity);
  const std::wstring history = hostsim::ControlText(mainWindow, main_ui::kHistoryLog);
  ASSERT_EQ(install.host.Stop(), 0);

  ASSERT_TRUE(playing) << install.host.LogText();
  EXPECT_TRUE(renamed);
  EXPECT_TRUE(stillPlaying);
  EXPECT_TRUE(reloaded);
  EXPECT_EQ(activityAfter, L"");
  EXPECT_NE(history.find(L"(b) a rather long sentence to speak [stopped]"), std::wstring::npos)
      << hostsim::ToUtf8(history);
}

TEST_F(ApplyTest, TheMicrophoneModeGoesToEveryCallButTheOneSpokenInto) {
  InstallStandinVoices();
  install.host.SetCalls({{1, "ESTABLISHED"}, {2, "ESTABLISHED"}, {3, "ESTABLISHED"}});
  install.host.SetCurrentCall(2);
  Start();
  hostsim::SelectComboItem(GetDlgItem(mainWindow, main_ui::kVoiceCombo), 1);
  Say(L"speech for the second call");
  HWND activity = GetDlgItem(mainWindow, main_ui::kActivityLabel);
  const bool playing = install.host.WaitUntil(
      [&] { return hostsim::WindowText(activity).rfind(L"Playing: ", 0) == 0; }, kWaitMs);
  install.host.ClearRecords();
  const bool off = RunFromMenu({{ui::kTitle,
                                 [](HWND dialog) {
                                   hostsim::SetChecked(dialog, ui::kSilenceMicrophone, false);
                                   hostsim::PostClick(dialog, IDOK);
                                 }}},
                               nullptr);
  const std::vector<hostsim::HostRequest> offRequests = install.host.Requests();
  install.host.ClearRecords();
  const bool on = RunFromMenu({{ui::kTitle,
                                [](HWND dialog) {
                                  hostsim::SetChecked(dialog, ui::kSilenceMicrophone, true);
                                  hostsim::PostClick(dialog, IDOK);
                                }}},
                              nullptr);
  const std::vector<hostsim::HostRequest> onRequests = install.host.Requests();
  const bool stillPlaying = hostsim::WindowText(activity).rfind(L"Playing: ", 0) == 0;
  ASSERT_EQ(install.host.Stop(), 0);

  ASSERT_TRUE(playing) << install.host.LogText();
  EXPECT_TRUE(off);
  EXPECT_TRUE(on);
  EXPECT_TRUE(stillPlaying);
  auto describe = [](const std::vector<hostsim::HostRequest>& requests) {
    std::vector<std::string> lines;
    for (const hostsim::HostRequest& r : requests) {
      // The playback's polling of the call goes on meanwhile.
      if (r.method != "GetCallAudioState") lines.push_back(r.method + " " + r.params);
    }
    return lines;
  };
  EXPECT_EQ(describe(offRequests),
            (std::vector<std::string>{"SetAudioInput {\"configured\":true,\"uid\":1}",
                                      "SetAudioInput {\"configured\":true,\"uid\":3}"}));
  EXPECT_EQ(describe(onRequests),
            (std::vector<std::string>{
                "PlayAudioFile {\"file\":\"Parlix_silence.wav\",\"uid\":1}",
                "PlayAudioFile {\"file\":\"Parlix_silence.wav\",\"uid\":3}"}));
}

}  // namespace
