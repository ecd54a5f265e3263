// The window's requests to the speech worker and its activity line, with the
// plug-in's code in this program and its main window made by that code.
#include "playback/CallState.h"
#include "playback/PlaybackController.h"
#include "settings/CurrentSettings.h"
#include "speech/worker/SpeechWorker.h"
#include "conversation/History.h"
#include "conversation/SpeakRequests.h"
#include "conversation/StatusLines.h"
#include "conversation/ahead/TypingPause.h"
#include "util/RunningPlugin.h"

#include "FakeHost.h"
#include "SpeechHarness.h"
#include "TestMainWindow.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

using namespace parlix;
using testing_support::ResultWindow;
using testing_support::TestMainWindow;

namespace {

std::wstring TextOf(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

Json::Value CallEvent(uint32_t uid, const char* state) {
  Json::Value call(Json::objectValue);
  call["uid"] = uid;
  call["stateName"] = state;
  return call;
}

class TextEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings settings;
    VoiceConfig voice;
    voice.Name = "Amy";
    voice.Model = "amy\\amy.onnx";
    settings.Voices = {voice};
    settings.SilenceMicrophone = false;
    ReplaceSettings(settings);
    PluginPaths paths;
    paths.moduleBaseName = L"Parlix";
    paths.dataDirectory = data_.path();
    paths.profileDirectory = profile_.path();
    SetCurrentPaths(paths);
    SetPluginStarted(true);
    window_ = std::make_unique<TestMainWindow>();
    StartPlayback(results_.handle(), WindowPlaybackSink());
  }
  void TearDown() override {
    StopPlayback();
    RestoreCallsAtStop();
    window_.reset();
    SetPluginStarted(false);
    ReplaceSettings(Settings());
    SetCurrentPaths(PluginPaths());
    ClearHistory();
    SetStatusText(std::wstring());
  }
  HWND Control(int id) const { return window_->control(id); }

  testing_support::FakeHost host_;
  testing_support::ScratchDir data_;
  testing_support::ScratchDir profile_;
  ResultWindow results_;
  std::unique_ptr<TestMainWindow> window_;
};

// Load and speak requests go to the worker as one sequence, in order; each
// text waits for its result and the activity line says so.
TEST_F(TextEntryTest, LoadAndSpeakRequestsGoToTheWorkerInOrder) {
  ASSERT_TRUE(testing_support::SilenceDebuggerOutput());
  ASSERT_EQ(StartSpeechWorker(results_.handle(), WM_SPEECH_RESULT), kWorkerStarted);
  LoadCurrentVoice();
  const std::wstring status = StatusText();
  const std::wstring statusShown = TextOf(Control(IDC_STATUS_LABEL));
  SpeakText(L"one", -1);
  SpeakText(L"two", 0);
  SpeakText(L"three", 7);  // beyond the list: the current voice
  const size_t expected = ExpectedSpeechCount();
  const std::wstring activity = TextOf(Control(IDC_ACTIVITY_LABEL));
  const bool stopEnabled = IsWindowEnabled(Control(IDC_STOP_BUTTON)) != FALSE;
  const bool arrived = results_.WaitForResults(4);
  StopSpeechWorker();
  results_.Drain();

  EXPECT_EQ(status, L"Loading...");
  EXPECT_EQ(statusShown, L"Loading...");
  EXPECT_EQ(expected, 3u);
  EXPECT_EQ(activity, L"Generating...");
  EXPECT_TRUE(stopEnabled);
  ASSERT_TRUE(arrived);
  const std::vector<uint32_t> ids = results_.Ids();
  ASSERT_EQ(ids.size(), 4u);
  for (size_t i = 1; i < ids.size(); ++i) EXPECT_EQ(ids[i], ids[0] + i) << "one sequence";
  EXPECT_EQ(results_.results()[0]->kind, kRequestLoad);
  EXPECT_EQ(results_.results()[3]->kind, kRequestSpeak);
  EXPECT_EQ(HistoryText(), L"");
}

TEST_F(TextEntryTest, WithoutAVoiceOrAWorkerNothingIsQueued) {
  SpeakText(L"no worker", -1);
  EXPECT_EQ(ExpectedSpeechCount(), 0u);
  ChangeSettings([](Settings& s) { s.CurrentVoice = 3; });
  SpeakText(L"no voice", -1);
  LoadCurrentVoice();
  EXPECT_EQ(ExpectedSpeechCount(), 0u);
  EXPECT_EQ(StatusText(), L"No voice - Settings / Download voices");
  const std::wstring history = HistoryText();
  EXPECT_NE(history.find(L"] ! speech engine thread not running\r\n"), std::wstring::npos);
  EXPECT_NE(history.find(L"] ! no voice configured - see Settings\r\n"), std::wstring::npos);
}

// A result (or, with `last` false, a first part) of a request whose text was
// sent from the window.
void DeliverSpeech(uint32_t id, bool last = true) {
  auto result = std::make_unique<SpeechResult>();
  result->kind = kRequestSpeak;
  result->id = id;
  result->samples.assign(2, 0);
  result->sampleRate = 16000;
  result->lastPart = last;
  HandleSpeechResult(std::move(result));
}

TEST_F(TextEntryTest, ActivityLineShowsThePlayingItemAndHowManyWait) {
  host_.Reply("PlayAudioFile", 0, std::string("{\"uid\":4}"));
  HandleCallState(CallEvent(4, "ESTABLISHED"));
  ExpectSpeech(1, L"first\r\nline", L"Amy");
  ExpectSpeech(2, L"second", L"Amy");
  ExpectSpeech(3, L"third", L"Amy");
  UpdateActivityLine();
  EXPECT_EQ(TextOf(Control(IDC_ACTIVITY_LABEL)), L"Generating...") << "no count while idle";
  EXPECT_FALSE(IsWindowEnabled(Control(IDC_REPEAT_BUTTON)));
  // An item plays into the call while two requests are still generating.
  DeliverSpeech(1);
  EXPECT_EQ(TextOf(Control(IDC_ACTIVITY_LABEL)), L"Playing: first  line (+2 waiting)");
  EXPECT_TRUE(IsWindowEnabled(Control(IDC_STOP_BUTTON)));
  EXPECT_TRUE(IsWindowEnabled(Control(IDC_REPEAT_BUTTON)));
  // Stopped: nothing plays or waits.
  StopSpeaking();
  EXPECT_EQ(TextOf(Control(IDC_ACTIVITY_LABEL)), L"");
  EXPECT_FALSE(IsWindowEnabled(Control(IDC_STOP_BUTTON)));
}

// A text that arrives in parts stays one text on the activity line: shown
// while a part plays and while its next part is still being made; a text
// with parts queued behind it waits as one text.
TEST_F(TextEntryTest, ActivityLineShowsATextInPartsAsOneText) {
  host_.Reply("PlayAudioFile", 0, std::string("{\"uid\":4,\"audioErrorCount\":0}"));
  host_.Reply("GetCallAudioState", 0, std::string("{\"uid\":4,\"audioErrorCount\":1}"));
  HandleCallState(CallEvent(4, "ESTABLISHED"));
  ExpectSpeech(1, L"One. Two.", L"Amy");
  ExpectSpeech(2, L"Next.", L"Amy");
  DeliverSpeech(1, false);
  EXPECT_EQ(TextOf(Control(IDC_ACTIVITY_LABEL)), L"Playing: One. Two. (+1 waiting)");
  DeliverSpeech(2, false);
  EXPECT_EQ(TextOf(Control(IDC_ACTIVITY_LABEL)), L"Playing: One. Two. (+1 waiting)");
  // The first part (150 ms with its lead) ends; the second is still being made.
  Sleep(100);
  PollPlayback();
  EXPECT_EQ(CurrentPlaybackState(), PlaybackState::InCall);
  EXPECT_EQ(TextOf(Control(IDC_ACTIVITY_LABEL)), L"Playing: One. Two. (+1 waiting)");
  EXPECT_TRUE(IsWindowEnabled(Control(IDC_STOP_BUTTON)));
  EXPECT_EQ(HistoryText(), L"");
  StopSpeaking();
  EXPECT_EQ(TextOf(Control(IDC_ACTIVITY_LABEL)), L"");
}

// The sentence being typed is prepared after a pause long for this person:
// twice the median of their own gaps between keys, never under 300 ms.
TEST(TypingPauseTest, ThePauseIsTwiceThePersonsMedianGapAndAtLeast300Ms) {
  const struct {
    std::vector<DWORD> gaps;
    UINT pause;
  } cases[] = {
      {{}, 300},                     // nothing learned yet
      {{100, 120, 90}, 300},         // a fast typist: the floor
      {{400}, 800},
      {{2000, 90, 2100}, 4000},      // one quick correction does not count much
      {{500, 2000, 450, 480}, 980},  // an even count: the middle two
      {{1000, 1000, 1000, 4000, 4000}, 2000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LearnedTypingPauseMs(c.gaps), c.pause) << ::testing::PrintToString(c.gaps);
  }
}

}  // namespace
