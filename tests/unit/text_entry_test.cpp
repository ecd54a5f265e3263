// The window's requests to the speech worker and its activity line, with the
// plug-in's code in this program and its own small windows standing in for
// the main window's controls.
#include "playback/CallState.h"
#include "playback/PlaybackController.h"
#include "settings/Settings.h"
#include "speech/SpeechWorker.h"
#include "ui/MainWindow.h"
#include "ui/TextEntry.h"
#include "util/PluginState.h"

#include "FakeHost.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

using namespace parlix;

namespace {

std::wstring TextOf(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

class TextEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                             nullptr, nullptr);
    const auto child = [this](const wchar_t* className) {
      return CreateWindowExW(0, className, L"", WS_CHILD, 0, 0, 10, 10, frame_, nullptr, nullptr,
                             nullptr);
    };
    MainControls.window = frame_;
    MainControls.activityLabel = child(L"STATIC");
    MainControls.stopButton = child(L"BUTTON");
    MainControls.repeatButton = child(L"BUTTON");
    MainControls.statusLabel = child(L"STATIC");
    GlobalSettings = Settings();
    VoiceConfig voice;
    voice.Name = "Amy";
    voice.Model = "amy\\amy.onnx";
    GlobalSettings.Voices = {voice};
    Started.store(true);
  }
  void TearDown() override {
    DiscardPlayback();
    ForgetLastItem();
    EngineRunning = false;
    Started.store(false);
    MainControls = MainWindowControls();
    DestroyWindow(frame_);
    GlobalSettings = Settings();
    HistoryText.clear();
    StatusText.clear();
  }
  HWND frame_ = nullptr;
  testing_support::FakeHost host_;
};

TEST_F(TextEntryTest, LoadAndSpeakRequestsShareOneSequenceOfIds) {
  EngineRunning = true;  // no worker runs: submitted requests are dropped there
  const uint32_t first = NextRequestId;
  LoadCurrentVoice();
  EXPECT_EQ(StatusText, L"Loading...");
  EXPECT_EQ(TextOf(MainControls.statusLabel), L"Loading...");
  SpeakText(L"one", -1);
  SpeakText(L"two", 0);
  SpeakText(L"three", 7);  // beyond the list: the current voice
  ASSERT_EQ(PendingSpeech.size(), 3u);
  EXPECT_EQ(PendingSpeech.begin()->first, first + 1);
  EXPECT_EQ(PendingSpeech.rbegin()->first, first + 3);
  EXPECT_EQ(PendingSpeech[first + 2].text, L"two");
  EXPECT_EQ(PendingSpeech[first + 2].voiceName, L"Amy");
  EXPECT_EQ(NextRequestId, first + 4);
  EXPECT_EQ(TextOf(MainControls.activityLabel), L"Generating...");
  EXPECT_TRUE(IsWindowEnabled(MainControls.stopButton));
  EXPECT_EQ(HistoryText, L"");
}

TEST_F(TextEntryTest, WithoutAVoiceOrAWorkerNothingIsQueued) {
  const uint32_t first = NextRequestId;
  SpeakText(L"no worker", -1);  // the id is used all the same
  EXPECT_TRUE(PendingSpeech.empty());
  EXPECT_EQ(NextRequestId, first + 1);
  GlobalSettings.CurrentVoice = 3;
  EngineRunning = true;
  SpeakText(L"no voice", -1);
  LoadCurrentVoice();
  EXPECT_TRUE(PendingSpeech.empty());
  EXPECT_EQ(StatusText, L"No voice - Settings / Download voices");
  const std::wstring history = HistoryText;
  EXPECT_NE(history.find(L"] ! speech engine thread not running\r\n"), std::wstring::npos);
  EXPECT_NE(history.find(L"] ! no voice configured - see Settings\r\n"), std::wstring::npos);
}

TEST_F(TextEntryTest, ActivityLineShowsThePlayingItemAndHowManyWait) {
  testing_support::ScratchDir profile;
  ProfileDirectory = profile.path();
  ModuleBaseName = L"Parlix";
  KnownCalls = {4};
  host_.Reply("PlayAudioFile", 0, std::string("{\"uid\":4}"));
  PendingSpeech[2] = PendingText{L"second", L"Amy"};
  PendingSpeech[3] = PendingText{L"third", L"Amy"};
  UpdateActivityLine();
  EXPECT_EQ(TextOf(MainControls.activityLabel), L"Generating...") << "no count while idle";
  EXPECT_FALSE(IsWindowEnabled(MainControls.repeatButton));
  // An item plays into the call while two requests are still generating.
  PlaybackQueue.push_back(PlaybackItem{L"first\r\nline", L"Amy", {0, 0}, 16000});
  PlayNext();
  EXPECT_EQ(TextOf(MainControls.activityLabel), L"Playing: first  line (+2 waiting)");
  EXPECT_TRUE(IsWindowEnabled(MainControls.stopButton));
  EXPECT_TRUE(IsWindowEnabled(MainControls.repeatButton));
  // Without a call it would play locally.
  DiscardPlayback();
  KnownCalls.clear();
  UpdateActivityLine();
  EXPECT_EQ(TextOf(MainControls.activityLabel), L"");
  EXPECT_FALSE(IsWindowEnabled(MainControls.stopButton));
  SwitchedCalls.clear();
  ProfileDirectory.clear();
}

}  // namespace
