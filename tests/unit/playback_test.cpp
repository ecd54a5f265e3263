// The playback controller and the call state against a scripted host, with
// the clock and the sound device replaced in the program's import slots, so
// every end-of-playback rule is exercised at exact times.
#include "playback/CallState.h"
#include "playback/parts/EndRules.h"
#include "playback/PlaybackController.h"
#include "settings/CurrentSettings.h"
#include "speech/worker/SpeechWorker.h"
#include "conversation/History.h"
#include "conversation/StatusLines.h"
#include "util/RunningPlugin.h"
#include "util/text/TextUtil.h"

#include "FakeHost.h"
#include "ImportPatch.h"
#include "SpeechHarness.h"
#include "TestSupport.h"
#include "util/PostedPayload.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace parlix;
using testing_support::FakeHost;
using testing_support::ImportPatch;
using testing_support::MakeSpeakRequest;
using testing_support::ScratchDir;

namespace {

DWORD g_now = 100000;
DWORD WINAPI FakeTickCount() { return g_now; }

struct SoundCall {
  bool stop;  // PlaySoundW(NULL, NULL, 0)
  DWORD flags;
  std::vector<int16_t> samples;  // of the image it was asked to play
};
std::vector<SoundCall> g_sounds;
BOOL g_soundWorks = TRUE;
BOOL WINAPI FakePlaySound(LPCWSTR sound, HMODULE, DWORD flags) {
  std::vector<int16_t> samples;
  if (sound != nullptr) {
    const auto* image = reinterpret_cast<const uint8_t*>(sound);
    uint32_t dataSize = 0;
    std::memcpy(&dataSize, image + 40, 4);
    samples.resize(dataSize / 2);
    if (!samples.empty()) std::memcpy(samples.data(), image + 44, dataSize);
  }
  g_sounds.push_back({sound == nullptr, flags, std::move(samples)});
  return sound == nullptr ? TRUE : g_soundWorks;
}

using Lines = std::vector<std::string>;
using Calls = std::set<uint32_t>;

Json::Value CallEvent(uint32_t uid, const char* state) {
  Json::Value call(Json::objectValue);
  call["uid"] = uid;
  call["stateName"] = state;
  return call;
}

// The test's message window: speech results posted to it (by the worker, or
// by a test) go to playback as in the plug-in.
LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SPEECH_RESULT) {
    HandleSpeechResult(AdoptPosted<SpeechResult>(lParam));
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Handles what is posted to this thread now.
void PumpPosted() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// Pumps until `done` holds or about `limitMs` of real time have passed (the
// tick count is the test's own).
template <typename Done>
bool PumpUntil(Done done, int limitMs = 60000) {
  for (int waited = 0; waited < limitMs; waited += 10) {
    PumpPosted();
    if (done()) return true;
    Sleep(10);
  }
  PumpPosted();
  return done();
}

void SetProfileDirectory(const std::wstring& directory) {
  PluginPaths paths;
  paths.moduleBaseName = L"Parlix";
  paths.profileDirectory = directory;
  SetCurrentPaths(paths);
}

class PlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(clock_.applied());
    ASSERT_TRUE(sound_.applied());
    g_now = 100000;
    g_sounds.clear();
    g_soundWorks = TRUE;
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = &TestWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"PlaybackTestWindow";
    RegisterClassW(&windowClass);
    window_ = CreateWindowExW(0, L"PlaybackTestWindow", L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
    StartPlayback(window_, WindowPlaybackSink());
    SetPluginStarted(true);
    SetProfileDirectory(profile_.path());
    ReplaceSettings(Settings());
    host_.Reply("PlayAudioFile", 0, std::string("{\"uid\":7,\"audioErrorCount\":3}"));
    host_.Reply("GetCallAudioState", 0, std::string("{\"uid\":7,\"audioErrorCount\":3}"));
    host_.Reply("SetAudioInput", 0, std::string("{}"));
    host_.Reply("Sidetone", 0, std::string("{}"));
  }

  void TearDown() override {
    StopSpeechWorker();
    PumpPosted();
    StopPlayback();
    RestoreCallsAtStop();
    SetPluginStarted(false);
    DestroyWindow(window_);
    ClearHistory();
    SetStatusText(std::wstring());
    ReplaceSettings(Settings());
    SetCurrentPaths(PluginPaths());
  }

  // Calls the plug-in knows, as "call_state" events make them, before the
  // silence file or sidetone went in: the test's requests start from here.
  void Establish(std::initializer_list<uint32_t> uids) {
    const Settings settings = CurrentSettings();
    ChangeSettings([](Settings& s) {
      s.SilenceMicrophone = false;
      s.Sidetone = false;
    });
    for (uint32_t uid : uids) HandleCallState(CallEvent(uid, "ESTABLISHED"));
    ReplaceSettings(settings);
    host_.Clear();
  }

  // A finished speak result for a text submitted as request `id`.
  void Deliver(uint32_t id, const std::wstring& text, size_t samples = 16000,
               int32_t rate = 16000, int32_t status = kSpeechDone,
               const std::string& error = std::string()) {
    ExpectSpeech(id, text, L"Amy");
    auto result = std::make_unique<SpeechResult>();
    result->kind = kRequestSpeak;
    result->id = id;
    result->status = status;
    result->error = error;
    result->samples.assign(samples, 1000);
    result->sampleRate = rate;
    HandleSpeechResult(std::move(result));
  }

  // One part of request `id`'s speech (expected before): `samples` samples of
  // `value` at 16000 Hz; a last part carries the request's status.
  static void Part(uint32_t id, size_t samples, int16_t value, bool last,
                   int32_t status = kSpeechDone, const std::string& error = std::string()) {
    auto result = std::make_unique<SpeechResult>();
    result->kind = kRequestSpeak;
    result->id = id;
    result->status = status;
    result->error = error;
    result->samples.assign(samples, value);
    result->sampleRate = 16000;
    result->lastPart = last;
    HandleSpeechResult(std::move(result));
  }

  // The samples of the file a "PlayAudioFile" request named, as the plug-in
  // wrote it into the profile directory (read at once: the name comes back).
  std::vector<int16_t> FileOf(const std::string& request) const {
    const size_t start = request.find("Parlix_");
    const std::string name = request.substr(start, request.find('"', start) - start);
    std::string bytes;
    EXPECT_TRUE(testing_support::ReadFileBytes(profile_ / std::wstring(name.begin(), name.end()),
                                               bytes));
    std::vector<int16_t> samples(bytes.size() > 44 ? (bytes.size() - 44) / 2 : 0);
    if (!samples.empty()) std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    return samples;
  }

  // The host runs out of the file: its error counter goes to `count`.
  void CounterAt(int32_t count) {
    host_.Reply("GetCallAudioState", 0,
                "{\"uid\":7,\"audioErrorCount\":" + std::to_string(count) + "}");
  }

  // Polls at `at` milliseconds after the item started at 100000.
  void PollAt(DWORD at) {
    g_now = 100000 + at;
    PollPlayback();
  }

  // History lines without their time stamps.
  static Lines History() {
    Lines lines;
    size_t start = 0;
    const std::wstring& history = HistoryText();
    while (start < history.size()) {
      const size_t end = history.find(L"\r\n", start);
      const std::wstring line = history.substr(start, end - start);
      lines.push_back(WideToUtf8(line.substr(11)));  // "[hh:mm:ss] "
      start = end + 2;
    }
    return lines;
  }

  std::vector<std::string> Sent(const std::string& method) const {
    std::vector<std::string> params;
    for (const FakeHost::Request& request : host_.requests()) {
      if (request.method == method) params.push_back(request.params);
    }
    return params;
  }

  static std::string WideToUtf8(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) out += static_cast<char>(c < 0x80 ? c : '?');
    return out;
  }

  ImportPatch clock_{"GetTickCount", reinterpret_cast<const void*>(&FakeTickCount)};
  ImportPatch sound_{"PlaySoundW", reinterpret_cast<const void*>(&FakePlaySound)};
  ScratchDir profile_;
  FakeHost host_;
  HWND window_ = nullptr;
};

// ---- Local playback ---------------------------------------------------------

TEST_F(PlaybackTest, WithoutACallAnItemPlaysLocallyUntilItsDurationAnd200Ms) {
  Deliver(1, L"Hello", 22050, 22050);  // 1.0 s: 1400 ms with 300 ms lead and 100 ms tail
  EXPECT_EQ(CurrentPlaybackState(), PlaybackState::Local);
  ASSERT_EQ(g_sounds.size(), 1u);
  EXPECT_EQ(g_sounds[0].flags, static_cast<DWORD>(SND_ASYNC | SND_NODEFAULT | SND_MEMORY));
  EXPECT_TRUE(Sent("PlayAudioFile").empty());
  PollAt(1599);
  EXPECT_EQ(CurrentPlaybackState(), PlaybackState::Local);
  PollAt(1600);
  EXPECT_EQ(CurrentPlaybackState(), PlaybackState::Idle);
  EXPECT_EQ(History(), Lines{"(Amy) Hello"});
  ASSERT_EQ(g_sounds.size(), 2u);
  EXPECT_TRUE(g_sounds[1].stop) << "the sound is stopped before its image is released";
}

TEST_F(PlaybackTest, FailuresToPlayDropTheItemAndTryTheNext) {
  // The sound device refuses: the next item is tried at once.
  g_soundWorks = FALSE;
  Deliver(1, L"first");
  EXPECT_EQ(CurrentPlaybackState(), PlaybackState::Idle);
  g_soundWorks = TRUE;
  Deliver(2, L"second");
  EXPECT_EQ(CurrentPlaybackState(), PlaybackState::Local);
  // Nothing can be written without a profile directory, not even locally.
  StopSpeaking();
  SetProfileDirectory(std::wstring());
  Deliver(3, L"third");
  EXPECT_EQ(CurrentPlaybackState(), PlaybackState::Idle);
  EXPECT_EQ(History(), (Lines{"! failed to play audio locally", "(Amy) second [stopped]",
                              "! failed to write WAV file to Vrel profile directory: "}));
}

// ---- Into a call --------------------------------------------------------------

TEST_F(PlaybackTest, ACallItemEndsWhenTheErrorCounterChangesAfterTheFirst300Ms) {
  Establish({7});
  ChangeSettings([](Settings& s) { s.SilenceMicrophone = false; });
  Deliver(1, L"Hello");  // 1 s at 16000 Hz: 1250 ms padded
  EXPECT_EQ(CurrentPlaybackState(), PlaybackState::InCall);
  EXPECT_EQ(Sent("PlayAudioFile"), Lines{"{\"file\":\"Parlix_1.wav\",\"uid\":7}"});
  EXPECT_EQ(SwitchedCalls(), Calls{7});
  // The host counts errors while it switches to the file: the baseline follows.
  host_.Reply("GetCallAudioState", 0, std::string("{\"audioErrorCount\":5}"));
  PollAt(150);
  PollAt(299);
  EXPECT_EQ(CurrentPlaybackState(), PlaybackState::InCall);
  PollAt(450);
  EXPECT_EQ(CurrentPlaybackState(), PlaybackState::InCall);
  host_.Reply("GetCallAudioState", 0, std::string("{\"audioErrorCount\":6}"));
  PollAt(600);
  EXPECT_EQ(CurrentPlaybackState(), PlaybackState::Idle);
  EXPECT_EQ(History(), Lines{"(Amy) Hello"});
  // Without silencing the call gets its microphone back.
  EXPECT_EQ(Sent("SetAudioInput"), Lines{"{\"configured\":true,\"uid\":7}"});
  EXPECT_EQ(Sent("GetCallAudioState").back(), "{\"uid\":7}");
}

TEST_F(PlaybackTest, AHostThatNeverReportsTheEndIsTimedOut) {
  Establish({7});
  Deliver(1, L"Hello");  // 1250 ms padded: ends after 6250 ms
  PollAt(6250);
  EXPECT_EQ(CurrentPlaybackState(), PlaybackState::InCall);
  EXPECT_EQ(host_.LogText(), "");
  PollAt(6251);
  EXPECT_EQ(CurrentPlaybackState(), PlaybackState::Idle);
  EXPECT_EQ(host_.LogText(), "Parlix: End of playback not reported, assuming finished\n");
  // With silencing on the finished file leaves the call silent: nothing sent.
  EXPECT_TRUE(Sent("SetAudioInput").empty());
}

TEST_F(PlaybackTest, PollFailuresOtherThanNotAvailableAreIgnored) {
  Establish({7});
  Deliver(1, L"Hello");
  host_.Reply("GetCallAudioState", -1, std::string("{\"audioErrorCount\":99}"));
  PollAt(1000);
  EXPECT_EQ(CurrentPlaybackState(), PlaybackState::InCall);
  host_.Reply("GetCallAudioState", -5, std::nullopt);  // the call is gone
  Deliver(2, L"queued");
  PollAt(1150);
  EXPECT_EQ(CurrentPlaybackState(), PlaybackState::Idle);
  EXPECT_EQ(QueuedItemCount(), 0u);
  EXPECT_EQ(History(), Lines{"(Amy) Hello [call ended]"});
}

TEST_F(PlaybackTest, ThreeTextsPlayOneAfterAnotherWithAlternatingFiles) {
  Establish({7});
  Deliver(1, L"one");
  Deliver(2, L"two");
  Deliver(3, L"three");
  EXPECT_EQ(QueuedItemCount(), 2u);
  for (int count = 4; count <= 6; ++count) {
    host_.Reply("GetCallAudioState", 0,
                std::string("{\"audioErrorCount\":" + std::to_string(count) + "}"));
    PollAt(400 * static_cast<DWORD>(count));
    g_now = 100000;  // the next item starts "now"
  }
  // Two names alternate (the counter lives as long as the DLL: the first item
  // after loading uses 1).
  const Lines files = Sent("PlayAudioFile");
  ASSERT_EQ(files.size(), 3u);
  const std::string zero = "{\"file\":\"Parlix_0.wav\",\"uid\":7}";
  const std::string one = "{\"file\":\"Parlix_1.wav\",\"uid\":7}";
  EXPECT_TRUE(files[0] == zero || files[0] == one) << files[0];
  EXPECT_NE(files[1], files[0]);
  EXPECT_TRUE(files[1] == zero || files[1] == one) << files[1];
  EXPECT_EQ(files[2], files[0]);
  EXPECT_EQ(History(), (Lines{"(Amy) one", "(Amy) two", "(Amy) three"}));
}

TEST_F(PlaybackTest, PlayAudioFileResultsDecideBetweenCallLocalAndDropped) {
  struct Case {
    const char* name;
    int32_t code;
    std::optional<std::string> reply;
    PlaybackState state;
    Lines history;
  };
  const Case cases[] = {
      {"host cannot play into calls", -5, std::nullopt, PlaybackState::Local, {}},
      {"not available with a text", -5, std::string("{\"error\":\"busy\"}"), PlaybackState::Idle,
       {"! busy"}},
      {"failure without text", -1, std::nullopt, PlaybackState::Idle,
       {"! PlayAudioFile: generic error"}},
      {"failure with text", -4, std::string("{\"error\":\"no audio device\"}"),
       PlaybackState::Idle, {"! no audio device"}},
  };
  uint32_t id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearHistory();
    Establish({7});
    host_.Reply("PlayAudioFile", c.code, c.reply);
    Deliver(id++, L"Hello");
    EXPECT_EQ(CurrentPlaybackState(), c.state);
    EXPECT_EQ(History(), c.history);
    EXPECT_TRUE(SwitchedCalls().empty());
    StopPlayback();
  }
}

TEST_F(PlaybackTest, TheHostsCurrentCallIsUsedWhenKnown) {
  struct Case {
    const char* name;
    int32_t code;
    std::string reply;
    const char* uid;  // the end of the request
  };
  const Case cases[] = {
      {"current and known", 0, "{\"uid\":9}", "\",\"uid\":9}"},
      {"current but unknown", 0, "{\"uid\":12}", "\",\"uid\":4}"},
      {"failure", -1, "{\"uid\":9}", "\",\"uid\":4}"},
  };
  uint32_t id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Establish({4, 9});
    host_.Reply("GetCallAudioState", c.code, c.reply);
    Deliver(id++, L"Hello");
    EXPECT_EQ(Sent("GetCallAudioState"), Lines{"{}"});
    const Lines played = Sent("PlayAudioFile");
    ASSERT_EQ(played.size(), 1u);
    const std::string end = c.uid;
    EXPECT_EQ(played[0].substr(played[0].size() - end.size()), end) << played[0];
    StopPlayback();
  }
}

// ---- Results, Stop, Repeat ----------------------------------------------------

TEST_F(PlaybackTest, FailedAndCancelledResults) {
  Deliver(1, L"Hello", 0, 0, kSpeechFailed, "speech generation failed");
  EXPECT_EQ(History(), (Lines{"(Amy) Hello [not spoken]", "! speech generation failed"}));
  EXPECT_EQ(StatusText(), L"Error: speech generation failed");
  Deliver(2, L"cancelled", 0, 0, kSpeechCancelled);
  EXPECT_EQ(History().size(), 2u);
  // The next success clears an error in the status line.
  ChangeSettings([](Settings& s) { s.ShowVoiceInHistory = false; });
  Deliver(3, L"fine");
  EXPECT_EQ(StatusText(), L"");
  PollAt(2000);
  EXPECT_EQ(History().back(), "fine");
  // A result whose request was dropped leaves no trace.
  auto orphan = std::make_unique<SpeechResult>();
  orphan->id = 99;
  orphan->samples.assign(100, 1);
  HandleSpeechResult(std::move(orphan));
  EXPECT_EQ(QueuedItemCount(), 0u);
  EXPECT_EQ(CurrentPlaybackState(), PlaybackState::Idle);
}

TEST_F(PlaybackTest, StopCutsTheCallOffAndRepeatPlaysTheLastItemAgain) {
  Establish({7});
  EXPECT_FALSE(HasLastItem());
  RepeatLast();
  EXPECT_EQ(CurrentPlaybackState(), PlaybackState::Idle);
  Deliver(1, L"Hello");
  Deliver(2, L"queued");
  ExpectSpeech(3, L"pending", L"Amy");
  StopSpeaking();
  EXPECT_EQ(ExpectedSpeechCount(), 0u);
  EXPECT_EQ(QueuedItemCount(), 0u);
  EXPECT_EQ(History(), Lines{"(Amy) Hello [stopped]"});
  // The silence file goes in right away, cutting the speech off.
  EXPECT_EQ(Sent("PlayAudioFile").back(), "{\"file\":\"Parlix_silence.wav\",\"uid\":7}");
  ASSERT_TRUE(HasLastItem());
  RepeatLast();
  EXPECT_EQ(CurrentPlaybackState(), PlaybackState::InCall);
  EXPECT_EQ(CurrentItemText(), L"Hello");
  // The stop of the plug-in forgets it.
  StopPlayback();
  RepeatLast();
  EXPECT_EQ(CurrentPlaybackState(), PlaybackState::Idle);
}

// ---- Call state ---------------------------------------------------------------

TEST_F(PlaybackTest, EstablishedCallsAreSilencedAndGetSidetone) {
  ChangeSettings([](Settings& s) {
    s.Sidetone = true;
    s.SidetoneLevel = 80;
  });
  host_.Reply("PlayAudioFile", 0, std::string("{\"uid\":5,\"audioErrorCount\":0}"));
  const auto event = [](uint32_t uid, const char* state) {
    HandleCallState(CallEvent(uid, state));
  };
  event(0, "ESTABLISHED");  // uid 0: nothing
  HandleCallState(Json::Value(Json::objectValue));
  event(5, "ESTABLISHED");
  event(5, "ESTABLISHED");  // repeated: silence again, known once
  event(6, "established");  // states compare case-sensitively
  EXPECT_EQ(KnownCalls(), Calls{5});
  EXPECT_EQ(SidetoneCalls(), Calls{5});
  EXPECT_EQ(Sent("PlayAudioFile"), (Lines{"{\"file\":\"Parlix_silence.wav\",\"uid\":5}",
                                          "{\"file\":\"Parlix_silence.wav\",\"uid\":5}"}));
  EXPECT_EQ(Sent("Sidetone").back(), "{\"level\":80,\"state\":true,\"uid\":5}");
  event(5, "CLOSED");
  EXPECT_TRUE(KnownCalls().empty());
  EXPECT_TRUE(SwitchedCalls().empty());
  EXPECT_TRUE(SidetoneCalls().empty());
  EXPECT_EQ(Sent("SetAudioInput"), Lines{});  // nothing for a closed call
}

TEST_F(PlaybackTest, ARepeatedEstablishedReportDoesNotInterruptSpeech) {
  Establish({7});
  Deliver(1, L"Hello");
  host_.Clear();
  Json::Value call(Json::objectValue);
  call["uid"] = 7;
  call["stateName"] = "ESTABLISHED";
  HandleCallState(call);
  EXPECT_TRUE(Sent("PlayAudioFile").empty());
  EXPECT_EQ(CurrentPlaybackState(), PlaybackState::InCall);
  // Its end: the closed call ends the item, nothing goes to the host.
  call["stateName"] = "CLOSED";
  Deliver(2, L"queued");
  HandleCallState(call);
  EXPECT_EQ(History(), Lines{"(Amy) Hello [call ended]"});
  EXPECT_EQ(QueuedItemCount(), 0u);
  EXPECT_TRUE(Sent("SetAudioInput").empty());
}

TEST_F(PlaybackTest, SilenceFailuresAndSidetoneCodesAreLoggedByTheirRules) {
  struct Case {
    const char* name;
    int32_t playCode;
    std::optional<std::string> playReply;
    int32_t sidetoneCode;
    std::string log;
    bool sidetoneOn;
  };
  const Case cases[] = {
      {"all fine", 0, std::string("{\"uid\":3}"), 0, "", true},
      {"no silence, no sidetone service", -5, std::nullopt, -5,
       "Parlix: Failed to replace microphone with silence: \n", false},
      {"failures with texts", -1, std::string("{\"error\":\"busy\"}"), -4,
       "Parlix: Failed to replace microphone with silence: busy\nParlix: Sidetone: timeout\n",
       false},
  };
  ChangeSettings([](Settings& s) { s.Sidetone = true; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandleCallState(CallEvent(3, "CLOSED"));  // each case begins without the call
    host_.Clear();
    host_.Reply("PlayAudioFile", c.playCode, c.playReply);
    host_.Reply("Sidetone", c.sidetoneCode, std::string("{}"));
    Json::Value call(Json::objectValue);
    call["uid"] = 3;
    call["stateName"] = "ESTABLISHED";
    HandleCallState(call);
    EXPECT_EQ(host_.LogText(), c.log);
    EXPECT_EQ(SidetoneCalls().count(3) == 1, c.sidetoneOn);
  }
}

TEST_F(PlaybackTest, SidetoneFollowsTheSettingOnlyWhereThePluginSwitchedItOn) {
  Establish({2, 4});
  ChangeSettings([](Settings& s) {
    s.Sidetone = true;
    s.SidetoneLevel = 120;
  });
  ApplySidetone();
  EXPECT_EQ(Sent("Sidetone"), (Lines{"{\"level\":120,\"state\":true,\"uid\":2}",
                                     "{\"level\":120,\"state\":true,\"uid\":4}"}));
  EXPECT_EQ(SidetoneCalls(), (Calls{2, 4}));
  // A call established while the host refuses sidetone stays without it.
  host_.Reply("Sidetone", -1, std::string("{}"));
  HandleCallState(CallEvent(6, "ESTABLISHED"));
  EXPECT_EQ(SidetoneCalls(), (Calls{2, 4}));
  host_.Clear();
  host_.Reply("Sidetone", 0, std::string("{}"));
  ChangeSettings([](Settings& s) { s.Sidetone = false; });
  ApplySidetone();
  EXPECT_EQ(Sent("Sidetone"), (Lines{"{\"level\":120,\"state\":false,\"uid\":2}",
                                     "{\"level\":120,\"state\":false,\"uid\":4}"}));
  EXPECT_TRUE(SidetoneCalls().empty());
}

TEST_F(PlaybackTest, StopGivesEveryChangedCallItsMicrophoneAndSidetoneBack) {
  ChangeSettings([](Settings& s) {
    s.Sidetone = true;
    s.SidetoneLevel = 120;
  });
  for (uint32_t uid : {5u, 2u}) {  // each silenced and given sidetone on arrival
    host_.Reply("PlayAudioFile", 0, "{\"uid\":" + std::to_string(uid) + "}");
    HandleCallState(CallEvent(uid, "ESTABLISHED"));
  }
  EXPECT_EQ(SwitchedCalls(), (Calls{2, 5}));
  host_.Clear();
  RestoreCallsAtStop();
  EXPECT_EQ(Sent("SetAudioInput"), (Lines{"{\"configured\":true,\"uid\":2}",
                                          "{\"configured\":true,\"uid\":5}"}));
  EXPECT_EQ(Sent("Sidetone"), (Lines{"{\"level\":120,\"state\":false,\"uid\":2}",
                                     "{\"level\":120,\"state\":false,\"uid\":5}"}));
  EXPECT_TRUE(KnownCalls().empty() && SwitchedCalls().empty() && SidetoneCalls().empty());
}

// ---- Texts in parts ------------------------------------------------------------

// What a file holds: lead zeros, `count` samples of `value`, tail zeros (16 kHz).
std::vector<int16_t> Padded(size_t leadMs, size_t count, int16_t value, size_t tailMs) {
  std::vector<int16_t> samples(leadMs * 16, 0);
  samples.insert(samples.end(), count, value);
  samples.insert(samples.end(), tailMs * 16, 0);
  return samples;
}

TEST(EndRules, TheLastPartKeepsTheRulesAndPartsInBetweenAreWatchedNearTheirEnd) {
  struct Case {
    const char* name;
    FileEnd file;
    uint32_t elapsedMs;
    uint32_t periodMs;
    uint32_t baselineWindowMs;
    bool localEnded;
    bool timedOut;
  };
  const Case cases[] = {
      {"last part, near its end", {false, true, 1250}, 1200, 150, 300, false, false},
      {"last part, timed out", {false, true, 1250}, 6251, 150, 300, false, true},
      {"last part, just not timed out", {false, true, 1250}, 6250, 150, 300, false, false},
      {"part in between, long before its end", {false, false, 1150}, 999, 150, 300, false, false},
      {"part in between, its end within a poll", {false, false, 1150}, 1000, 25, 300, false,
       false},
      {"part in between, past its end", {false, false, 1150}, 1300, 25, 300, false, false},
      {"part in between, timed out as any", {false, false, 1150}, 6151, 25, 300, false, true},
      {"short part: its first half switches", {false, false, 200}, 0, 50, 100, false, false},
      {"short part: then watched", {false, false, 200}, 100, 25, 100, false, false},
      {"very short part: watched all along", {false, false, 40}, 0, 25, 20, false, false},
      {"local last part ends 200 ms after", {true, true, 1400}, 1600, 150, 300, true, false},
      {"local last part, not yet", {true, true, 1400}, 1599, 150, 300, false, false},
      {"local part in between, before the watch", {true, false, 1300}, 1349, 150, 300, false,
       false},
      {"local part in between, watched", {true, false, 1300}, 1350, 25, 300, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PollPeriodMs(c.file, c.elapsedMs), c.periodMs);
    EXPECT_EQ(BaselineWindowMs(c.file), c.baselineWindowMs);
    if (c.file.local) {
      EXPECT_EQ(LocalFileEnded(c.file, c.elapsedMs), c.localEnded);
    } else {
      EXPECT_EQ(CallFileTimedOut(c.file, c.elapsedMs), c.timedOut);
    }
  }
  EXPECT_EQ(LeadMs(false), 150u);
  EXPECT_EQ(LeadMs(true), 300u);
  EXPECT_EQ(TailMs(true), 100u);
  EXPECT_EQ(TailMs(false), 0u);
}

TEST_F(PlaybackTest, ATextInPartsPlaysThemInOrderIntoOneCallAndLeavesOneHistoryLine) {
  Establish({7});
  ChangeSettings([](Settings& s) { s.SilenceMicrophone = false; });
  ExpectSpeech(1, L"One. Two. Three.", L"Amy");
  ExpectSpeech(2, L"Next.", L"Amy");
  EXPECT_EQ(ExpectedSpeechCount(), 2u);
  Part(1, 16000, 100, false);  // 1 s after 150 ms of lead, no tail: 1150 ms
  EXPECT_EQ(CurrentPlaybackState(), PlaybackState::InCall);
  EXPECT_EQ(CurrentItemText(), L"One. Two. Three.");
  EXPECT_EQ(ExpectedSpeechCount(), 1u) << "only the next text has nothing yet";
  Lines played = Sent("PlayAudioFile");
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(FileOf(played[0]), Padded(150, 16000, 100, 0));

  // A change during the first 300 ms moves the baseline; the end comes later.
  CounterAt(4);
  PollAt(150);
  CounterAt(5);
  PollAt(1160);
  // Between two parts: the text is still spoken into the call, no line yet,
  // the microphone stays away.
  EXPECT_EQ(CurrentPlaybackState(), PlaybackState::InCall);
  EXPECT_TRUE(IsSpeakingIntoCall(7));
  EXPECT_EQ(CurrentItemText(), L"One. Two. Three.");
  EXPECT_TRUE(History().empty());
  EXPECT_TRUE(Sent("SetAudioInput").empty());

  // The next part plays as soon as it arrives, into the same call without
  // choosing again; the last one arrives while it plays.
  g_now = 100000;
  Part(1, 8000, 200, false);  // 650 ms
  Part(1, 4000, 300, true);   // the last: 150 ms lead, 250 ms, 100 ms tail
  Part(2, 1600, 400, true);
  EXPECT_EQ(QueuedItemCount(), 1u);
  EXPECT_EQ(ExpectedSpeechCount(), 0u);
  played = Sent("PlayAudioFile");
  ASSERT_EQ(played.size(), 2u);
  EXPECT_NE(played[1], played[0]) << "the two names alternate";
  EXPECT_EQ(FileOf(played[1]), Padded(150, 8000, 200, 0));
  CounterAt(6);
  PollAt(660);
  played = Sent("PlayAudioFile");
  ASSERT_EQ(played.size(), 3u);
  EXPECT_EQ(played[2], played[0]);
  EXPECT_EQ(FileOf(played[2]), Padded(150, 4000, 300, 100));
  EXPECT_TRUE(History().empty());

  // The last part has the usual rules: a change within 300 ms is the baseline.
  CounterAt(7);
  PollAt(660 + 150);
  EXPECT_TRUE(History().empty());
  CounterAt(8);
  PollAt(660 + 510);
  EXPECT_EQ(History(), Lines{"(Amy) One. Two. Three."});
  EXPECT_EQ(CurrentItemText(), L"Next.");
  const Lines states = Sent("GetCallAudioState");
  EXPECT_EQ(states.front(), "{}");
  EXPECT_EQ(std::count(states.begin(), states.end(), "{}"), 2) << "the call chosen once a text";
  // The next text plays into the same call: the microphone waits for its end.
  EXPECT_TRUE(Sent("SetAudioInput").empty());
}

TEST_F(PlaybackTest, LocalPartsEndAtTheirDurationAnd200MsAndOnlyTheLastHasATail) {
  ExpectSpeech(1, L"One. Two.", L"Amy");
  Part(1, 16000, 100, false);  // 300 ms lead + 1 s: 1300 ms, ends at 1500
  EXPECT_EQ(CurrentPlaybackState(), PlaybackState::Local);
  PollAt(1499);
  EXPECT_EQ(g_sounds.size(), 1u);
  PollAt(1500);
  ASSERT_EQ(g_sounds.size(), 2u);
  EXPECT_TRUE(g_sounds[1].stop);
  EXPECT_EQ(CurrentPlaybackState(), PlaybackState::Local) << "waits for the next part";
  EXPECT_TRUE(History().empty());
  g_now = 100000;
  Part(1, 16000, 200, true);  // 300 + 1000 + 100 ms: ends at 1600
  ASSERT_EQ(g_sounds.size(), 3u);
  PollAt(1599);
  EXPECT_TRUE(History().empty());
  PollAt(1600);
  EXPECT_EQ(History(), Lines{"(Amy) One. Two."});
  EXPECT_EQ(CurrentPlaybackState(), PlaybackState::Idle);
  EXPECT_TRUE(Sent("PlayAudioFile").empty());
}

TEST_F(PlaybackTest, StopDuringTheSecondPartEndsTheTextAndDropsWhatFollows) {
  Establish({7});
  ExpectSpeech(1, L"One. Two. Three.", L"Amy");
  Part(1, 16000, 100, false);
  CounterAt(4);
  PollAt(1160);
  g_now = 100000;
  Part(1, 16000, 200, false);
  EXPECT_EQ(Sent("PlayAudioFile").size(), 2u);
  StopSpeaking();
  EXPECT_EQ(History(), Lines{"(Amy) One. Two. Three. [stopped]"});
  EXPECT_EQ(CurrentPlaybackState(), PlaybackState::Idle);
  EXPECT_EQ(Sent("PlayAudioFile").back(), "{\"file\":\"Parlix_silence.wav\",\"uid\":7}");
  // The last part, finished by the library before it saw the cancel, is dropped.
  Part(1, 16000, 300, true);
  EXPECT_EQ(CurrentPlaybackState(), PlaybackState::Idle);
  EXPECT_EQ(Sent("PlayAudioFile").size(), 3u);
  EXPECT_EQ(History().size(), 1u);
  ASSERT_TRUE(HasLastItem());
}

TEST_F(PlaybackTest, RepeatPlaysEveryPartAgainEvenWhenAskedForBeforeTheLastArrived) {
  Establish({7});
  ChangeSettings([](Settings& s) { s.ShowVoiceInHistory = false; });
  ExpectSpeech(1, L"One. Two.", L"Amy");
  Part(1, 1600, 100, false);  // 250 ms
  RepeatLast();  // while the text is still being generated
  EXPECT_EQ(QueuedItemCount(), 1u);
  Part(1, 3200, 200, true);  // 150 + 200 + 100 ms
  int32_t counter = 3;
  DWORD now = 0;
  // Ends each file in turn: the host's counter changes once the file is over.
  const auto playOut = [&](DWORD durationMs) {
    CounterAt(++counter);
    now += durationMs + 10;
    PollAt(now);
  };
  playOut(250);
  playOut(450);
  EXPECT_EQ(History(), Lines{"One. Two."});
  playOut(250);
  playOut(450);
  EXPECT_EQ(History(), (Lines{"One. Two.", "One. Two."}));
  EXPECT_EQ(CurrentPlaybackState(), PlaybackState::Idle);
  const Lines played = Sent("PlayAudioFile");
  ASSERT_EQ(played.size(), 4u);
  std::vector<int16_t> values;
  for (const std::string& request : played) values.push_back(FileOf(request)[150 * 16]);
  EXPECT_EQ(values, (std::vector<int16_t>{100, 200, 100, 200}));
  // Once more after the end: both parts again.
  RepeatLast();
  playOut(250);
  playOut(450);
  EXPECT_EQ(History().size(), 3u);
  EXPECT_EQ(Sent("PlayAudioFile").size(), 6u);
}

TEST_F(PlaybackTest, AClosedCallEndsTheTextAtOnceAndDropsItsRest) {
  struct Case {
    const char* name;
    bool moreToCome;
  };
  const Case cases[] = {
      {"the text's last part has arrived", false},
      {"its last part is still being generated", true},
  };
  uint32_t id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearHistory();
    g_sounds.clear();
    g_now = 100000;
    Establish({7});
    ExpectSpeech(id, L"One. Two. Three.", L"Amy");
    Part(id, 16000, 100, false);
    Part(id, 16000, 200, !c.moreToCome);  // arrives while the first plays
    host_.Clear();
    HandleCallState(CallEvent(7, "CLOSED"));
    EXPECT_EQ(History(), Lines{"(Amy) One. Two. Three. [call ended]"});
    EXPECT_EQ(CurrentPlaybackState(), PlaybackState::Idle);
    if (c.moreToCome) Part(id, 16000, 300, true);  // the rest: dropped
    EXPECT_EQ(CurrentPlaybackState(), PlaybackState::Idle);
    EXPECT_TRUE(Sent("PlayAudioFile").empty()) << "the arrived part is dropped";
    EXPECT_TRUE(Sent("SetAudioInput").empty()) << "nothing for a closed call";
    EXPECT_TRUE(g_sounds.empty()) << "nothing of it plays locally";
    EXPECT_EQ(History().size(), 1u);
    ++id;
  }
}

TEST_F(PlaybackTest, AFailedPartEndsTheTextAfterThePartHeardNow) {
  Establish({7});
  ChangeSettings([](Settings& s) { s.SilenceMicrophone = false; });
  ExpectSpeech(1, L"One. Two. Three.", L"Amy");
  ExpectSpeech(2, L"Four. Five.", L"Amy");
  Part(1, 16000, 100, false);
  Part(1, 16000, 200, false);
  Part(1, 0, 0, true, kSpeechFailed, "speech generation failed: boom");
  EXPECT_EQ(StatusText(), L"Error: speech generation failed: boom");
  EXPECT_TRUE(History().empty()) << "the part heard now plays to its end";
  // A text queued behind, nothing of it heard, fails at once.
  Part(2, 1600, 400, false);
  EXPECT_EQ(QueuedItemCount(), 1u);
  Part(2, 0, 0, true, kSpeechFailed, "speech generation failed: again");
  EXPECT_EQ(QueuedItemCount(), 0u);
  EXPECT_EQ(History(), (Lines{"(Amy) Four. Five. [not spoken]",
                              "! speech generation failed: again"}));
  CounterAt(4);
  PollAt(1160);
  EXPECT_EQ(History(), (Lines{"(Amy) Four. Five. [not spoken]",
                              "! speech generation failed: again",
                              "(Amy) One. Two. Three. [not spoken]",
                              "! speech generation failed: boom"}));
  EXPECT_EQ(Sent("PlayAudioFile").size(), 1u) << "the second part was not heard";
  EXPECT_EQ(CurrentPlaybackState(), PlaybackState::Idle);
  EXPECT_EQ(Sent("SetAudioInput"), Lines{"{\"configured\":true,\"uid\":7}"});
}

TEST_F(PlaybackTest, APartThatCannotBePlayedEndsItsText) {
  Establish({7});
  ExpectSpeech(1, L"One. Two. Three.", L"Amy");
  Part(1, 16000, 100, false);
  Part(1, 16000, 200, false);
  host_.Reply("PlayAudioFile", -4, std::string("{\"error\":\"no audio device\"}"));
  CounterAt(4);
  PollAt(1160);
  // Some of it was heard: its line says the rest was not spoken.
  EXPECT_EQ(History(), (Lines{"(Amy) One. Two. Three. [not spoken]", "! no audio device"}));
  EXPECT_EQ(CurrentPlaybackState(), PlaybackState::Idle);
  // Its last part, when it comes, is not played.
  host_.Reply("PlayAudioFile", 0, std::string("{\"uid\":7,\"audioErrorCount\":3}"));
  Part(1, 16000, 300, true);
  EXPECT_EQ(CurrentPlaybackState(), PlaybackState::Idle);
  EXPECT_EQ(History().size(), 2u);
  // Nothing of a text heard: only the error, as for a text of one part.
  ExpectSpeech(2, L"Four. Five.", L"Amy");
  host_.Reply("PlayAudioFile", -4, std::string("{\"error\":\"no audio device\"}"));
  Part(2, 16000, 100, false);
  EXPECT_EQ(History().back(), "! no audio device");
  EXPECT_EQ(History().size(), 3u);
}

// ---- Texts in parts: the end of a call, host calls, one end for every reason --

TEST_F(PlaybackTest, ATextStillBeingGeneratedWhenItsCallEndsPlaysLocallyWhenItArrives) {
  struct Case {
    const char* name;
    bool eventFirst;  // else the poll finds the call gone, the event still on its way
  };
  const Case cases[] = {{"the CLOSED event comes first", true},
                        {"the poll finds the call gone first", false}};
  uint32_t id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearHistory();
    g_sounds.clear();
    g_now = 100000;
    host_.Reply("PlayAudioFile", 0, std::string("{\"uid\":7,\"audioErrorCount\":3}"));
    host_.Reply("GetCallAudioState", 0, std::string("{\"uid\":7,\"audioErrorCount\":3}"));
    Establish({7});
    Deliver(id, L"A");                   // plays into call 7
    Deliver(id + 1, L"B");               // waits, its speech complete
    ExpectSpeech(id + 2, L"C", L"Amy");  // its speech has not arrived
    if (c.eventFirst) {
      HandleCallState(CallEvent(7, "CLOSED"));
    } else {
      host_.Reply("GetCallAudioState", -5, std::nullopt);
      host_.Reply("PlayAudioFile", -1, std::string("{\"error\":\"no call 7\"}"));
      PollAt(500);
    }
    EXPECT_EQ(History(), Lines{"(Amy) A [call ended]"});
    EXPECT_EQ(QueuedItemCount(), 0u) << "B is dropped";
    g_now = 100000;
    Part(id + 2, 16000, 500, true);  // C: 1 s, locally 1400 ms
    EXPECT_EQ(CurrentPlaybackState(), PlaybackState::Local);
    EXPECT_EQ(CurrentItemText(), L"C");
    if (!c.eventFirst) HandleCallState(CallEvent(7, "CLOSED"));  // late
    PollAt(1600);
    EXPECT_EQ(CurrentPlaybackState(), PlaybackState::Idle);
    EXPECT_EQ(History(), (Lines{"(Amy) A [call ended]", "(Amy) C"}));
    EXPECT_EQ(g_sounds.size(), 2u) << "C played locally and stopped";
    id += 3;
  }
}

// The host's "CLOSED" is numbered when it is posted: the texts that waited
// behind the one spoken into the call before that go; speech that reached
// playback after it, though before the event was handled, plays locally.
TEST_F(PlaybackTest, TheCallsEndDropsOnlyTheTextsQueuedBeforeTheHostSentIt) {
  Establish({7});
  Deliver(1, L"A");  // plays into call 7
  Deliver(2, L"B");  // waits, its speech complete
  const uint32_t sentAt = NumberHostEvent();
  Deliver(3, L"C");  // arrives after the host sent the event
  Deliver(4, L"D");
  EXPECT_EQ(QueuedItemCount(), 3u);
  HandleCallState(CallEvent(7, "CLOSED"), sentAt);
  EXPECT_EQ(History(), Lines{"(Amy) A [call ended]"});
  EXPECT_EQ(CurrentPlaybackState(), PlaybackState::Local);
  EXPECT_EQ(CurrentItemText(), L"C");
  EXPECT_EQ(QueuedItemCount(), 1u) << "D waits behind C";
  g_now = 100000;
  PollAt(1600);
  PollAt(3200);
  EXPECT_EQ(History(), (Lines{"(Amy) A [call ended]", "(Amy) C", "(Amy) D"}));
  EXPECT_EQ(Sent("PlayAudioFile").size(), 1u) << "only A went into the call";
}

// A text meant for one call (a greeting) goes into that call or nowhere: when
// the call ends before it plays, queued or with none of its speech come yet,
// its line ends " [call ended]" at once; when it cannot start within 10 s of
// the call's establishment, it goes unheard. Either way nothing of it reaches
// the call that remains.
TEST_F(PlaybackTest, ATextMeantForACallGoesIntoThatCallOrNowhere) {
  const struct {
    const char* name;
    bool arrivedFirst;  // its speech came before the call ended
    bool callEnds;      // else it comes too late for its call
  } cases[] = {
      {"its call ends while it waits", true, true},
      {"its call ends before its speech comes", false, true},
      {"its call has been up for more than 10 s", true, false},
  };
  uint32_t id = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearHistory();
    host_.Clear();
    g_now = 100000;
    Establish({7, 8});
    Deliver(id, L"A");  // plays into call 7, the host's current call
    ExpectSpeech(id + 1, L"Hello", L"Amy", SpeechRequest(), 8);
    if (c.arrivedFirst) Part(id + 1, 1600, 5, true);
    if (c.callEnds) {
      HandleCallState(CallEvent(8, "CLOSED"));
      EXPECT_EQ(History(), Lines{"(Amy) Hello [call ended]"});
      if (!c.arrivedFirst) Part(id + 1, 1600, 5, true);  // comes late, goes nowhere
    }
    EXPECT_EQ(QueuedItemCount(), c.callEnds ? 0u : 1u);
    CounterAt(4);
    PollAt(c.callEnds ? 500 : 10500);  // A ends
    EXPECT_EQ(CurrentPlaybackState(), PlaybackState::Idle);
    const Lines expected = c.callEnds ? Lines{"(Amy) Hello [call ended]", "(Amy) A"}
                                      : Lines{"(Amy) A"};
    EXPECT_EQ(History(), expected);
    EXPECT_EQ(Sent("PlayAudioFile").size(), 1u) << "only A was played";
    EXPECT_EQ(host_.LogText().find("dropped") != std::string::npos, !c.callEnds);
    HandleCallState(CallEvent(7, "CLOSED"));
    HandleCallState(CallEvent(8, "CLOSED"));
    id += 2;
  }
}

TEST_F(PlaybackTest, ATextWhoseFirstPartFindsItsCallGonePlaysLocally) {
  Establish({7});
  // The call has gone, its "CLOSED" still on its way, when a text arrives.
  host_.Reply("PlayAudioFile", -1, std::string("{\"error\":\"no call 7\"}"));
  host_.Reply("GetCallAudioState", -5, std::nullopt);
  Deliver(1, L"Hello", 16000, 16000);  // locally 1400 ms
  EXPECT_EQ(CurrentPlaybackState(), PlaybackState::Local);
  EXPECT_EQ(CurrentItemText(), L"Hello");
  EXPECT_TRUE(KnownCalls().empty());
  PollAt(1600);
  HandleCallState(CallEvent(7, "CLOSED"));
  EXPECT_EQ(History(), Lines{"(Amy) Hello"}) << "no error line";
  EXPECT_EQ(g_sounds.size(), 2u);
}

TEST_F(PlaybackTest, APartThatFindsItsCallGoneEndsTheTextAsTheClosedEventWould) {
  Establish({7});
  ChangeSettings([](Settings& s) { s.SilenceMicrophone = false; });
  ExpectSpeech(1, L"One. Two. Three.", L"Amy");
  Part(1, 16000, 100, false);
  Part(1, 16000, 200, false);
  // The first file ends; the call has gone before the host's event says so.
  host_.ReplyOnce("GetCallAudioState", 0, std::string("{\"uid\":7,\"audioErrorCount\":4}"));
  host_.Reply("GetCallAudioState", -5, std::nullopt);
  host_.Reply("PlayAudioFile", -1, std::string("{\"error\":\"no call 7\"}"));
  PollAt(1160);
  EXPECT_EQ(History(), Lines{"(Amy) One. Two. Three. [call ended]"});
  EXPECT_EQ(CurrentPlaybackState(), PlaybackState::Idle);
  EXPECT_TRUE(KnownCalls().empty()) << "the call is forgotten as a closed one";
  Part(1, 16000, 300, true);  // the rest, when it comes, is dropped
  HandleCallState(CallEvent(7, "CLOSED"));
  EXPECT_EQ(Sent("PlayAudioFile").size(), 2u);
  EXPECT_EQ(History().size(), 1u);
  EXPECT_TRUE(Sent("SetAudioInput").empty()) << "nothing for a call that has gone";
}

TEST_F(PlaybackTest, OnceItsCallHasEndedNoPartOfATextGoesIntoAnotherCall) {
  Establish({7, 9});
  ExpectSpeech(1, L"One. Two. Three.", L"Amy");
  ExpectSpeech(2, L"Next.", L"Amy");
  Part(1, 16000, 100, false);  // into call 7, the host's current call
  Part(1, 16000, 200, false);
  ASSERT_TRUE(IsSpeakingIntoCall(7));
  HandleCallState(CallEvent(7, "CLOSED"));
  EXPECT_EQ(History(), Lines{"(Amy) One. Two. Three. [call ended]"});
  host_.Clear();
  host_.Reply("PlayAudioFile", 0, std::string("{\"uid\":9,\"audioErrorCount\":3}"));
  host_.Reply("GetCallAudioState", 0, std::string("{\"uid\":9,\"audioErrorCount\":3}"));
  Part(1, 16000, 300, true);
  EXPECT_TRUE(Sent("PlayAudioFile").empty()) << "meant for the caller of call 7";
  // A text that had not started playing goes into the call that remains.
  Part(2, 1600, 400, true);
  const Lines played = Sent("PlayAudioFile");
  ASSERT_EQ(played.size(), 1u);
  EXPECT_NE(played[0].find("\"uid\":9}"), std::string::npos) << played[0];
  EXPECT_EQ(CurrentItemText(), L"Next.");
}

TEST_F(PlaybackTest, APartInBetweenIsNeverCutShortByTheHostsErrorCounts) {
  Establish({7});
  ExpectSpeech(1, L"One. Two.", L"Amy");
  Part(1, 16000, 100, false);  // 1150 ms
  Part(1, 1600, 200, true);
  // The counter moves after the baseline window, long before the file can
  // have been heard: the next part waits for the file's duration.
  CounterAt(4);
  PollAt(400);
  EXPECT_EQ(Sent("PlayAudioFile").size(), 1u);
  PollAt(1000);
  EXPECT_EQ(Sent("PlayAudioFile").size(), 1u);
  PollAt(1149);
  EXPECT_EQ(Sent("PlayAudioFile").size(), 1u);
  PollAt(1150);
  EXPECT_EQ(Sent("PlayAudioFile").size(), 2u) << "the end seen earlier counts once it can be";
}

TEST_F(PlaybackTest, AHostThatDispatchesMessagesInsidePlayAudioFileStartsOneFileAtATime) {
  struct Case {
    const char* name;
    int32_t code;
    std::optional<std::string> reply;
    bool local;
  };
  const Case cases[] = {
      {"into the call", 0, std::string("{\"uid\":7,\"audioErrorCount\":3}"), false},
      {"locally after -5", -5, std::nullopt, true},
  };
  uint32_t id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearHistory();
    g_sounds.clear();
    g_now = 100000;
    Establish({7});
    host_.Reply("PlayAudioFile", c.code, c.reply);
    ExpectSpeech(id, L"One. Two.", L"Amy");
    // Inside the first request the text's last part arrives.
    bool posted = false;
    const uint32_t textId = id;
    HWND window = window_;
    host_.During("PlayAudioFile", [&posted, textId, window] {
      if (posted) return;
      posted = true;
      auto part = std::make_unique<SpeechResult>();
      part->id = textId;
      part->samples.assign(8000, 200);
      part->sampleRate = 16000;
      PostOwned(window, WM_SPEECH_RESULT, 0, std::move(part));
      PumpPosted();
    });
    Part(id, 16000, 100, false);
    host_.During("PlayAudioFile", nullptr);
    ASSERT_TRUE(posted);
    EXPECT_EQ(History(), Lines{});
    if (c.local) {
      ASSERT_EQ(g_sounds.size(), 1u) << "one sound at a time";
      EXPECT_EQ(g_sounds[0].samples, Padded(300, 16000, 100, 0));
      PollAt(1500);
      ASSERT_EQ(g_sounds.size(), 3u);
      EXPECT_EQ(g_sounds[2].samples, Padded(300, 8000, 200, 100));
      PollAt(1500 + 1100);
    } else {
      Lines played = Sent("PlayAudioFile");
      ASSERT_EQ(played.size(), 1u) << "one file at a time";
      EXPECT_EQ(FileOf(played[0]), Padded(150, 16000, 100, 0));
      CounterAt(4);
      PollAt(1160);
      played = Sent("PlayAudioFile");
      ASSERT_EQ(played.size(), 2u);
      EXPECT_EQ(FileOf(played[1]), Padded(150, 8000, 200, 100));
      CounterAt(5);
      PollAt(1160 + 800);
    }
    EXPECT_EQ(History(), Lines{"(Amy) One. Two."});
    EXPECT_EQ(CurrentPlaybackState(), PlaybackState::Idle);
    ++id;
  }
}

TEST_F(PlaybackTest, EveryEndOfATextWritesOneLineAndGivesTheMicrophoneBack) {
  struct Case {
    const char* name;
    std::function<void()> end;  // while the first of two parts plays
    Lines history;
    Lines microphone;
  };
  static const char* const kBack = "{\"configured\":true,\"uid\":7}";
  const Case cases[] = {
      {"played out",
       [this] {
         Part(1, 1600, 200, true);
         CounterAt(4);
         PollAt(1160);
         CounterAt(5);
         PollAt(1160 + 510);
       },
       {"(Amy) One. Two."},
       {kBack}},
      {"a part that cannot be played",
       [this] {
         host_.Reply("PlayAudioFile", -4, std::string("{\"error\":\"no audio device\"}"));
         Part(1, 1600, 200, true);
         CounterAt(4);
         PollAt(1160);
       },
       {"(Amy) One. Two. [not spoken]", "! no audio device"},
       {kBack}},
      {"a part that failed in the library",
       [this] {
         Part(1, 0, 0, true, kSpeechFailed, "speech generation failed: boom");
         CounterAt(4);
         PollAt(1160);
       },
       {"(Amy) One. Two. [not spoken]", "! speech generation failed: boom"},
       {kBack}},
      {"stopped", [] { StopSpeaking(); }, {"(Amy) One. Two. [stopped]"}, {kBack}},
      {"the call ended",
       [] { HandleCallState(CallEvent(7, "CLOSED")); },
       {"(Amy) One. Two. [call ended]"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearHistory();
    g_now = 100000;
    host_.Reply("PlayAudioFile", 0, std::string("{\"uid\":7,\"audioErrorCount\":3}"));
    host_.Reply("GetCallAudioState", 0, std::string("{\"uid\":7,\"audioErrorCount\":3}"));
    Establish({7});
    ChangeSettings([](Settings& s) { s.SilenceMicrophone = false; });
    ExpectSpeech(1, L"One. Two.", L"Amy");
    Part(1, 16000, 100, false);
    c.end();
    EXPECT_EQ(History(), c.history);
    EXPECT_EQ(Sent("SetAudioInput"), c.microphone);
    EXPECT_EQ(CurrentPlaybackState(), PlaybackState::Idle);
    EXPECT_EQ(LastItemText(), L"One. Two.");
    StopPlayback();
    HandleCallState(CallEvent(7, "CLOSED"));
  }
}

// ---- Texts in parts with the speech worker ---------------------------------------

class PlaybackWorkerTest : public PlaybackTest {
 protected:
  void SetUp() override {
    PlaybackTest::SetUp();
    ASSERT_TRUE(testing_support::SilenceDebuggerOutput());
    settings_.LibraryDir = parlix::WideToUtf8(testing_support::StandinLibraryDir(L"full"));
    ASSERT_EQ(StartSpeechWorker(window_, WM_SPEECH_RESULT), kWorkerStarted);
  }
  EngineConfig Voice(const std::string& name, const std::string& behaviour) {
    return BuildEngineConfig(testing_support::WriteStandinVoice(voices_.path(), name, behaviour),
                             settings_, voices_.path());
  }
  // Plays out whatever plays locally now and comes from the worker, until
  // nothing is left (real time for the worker, the test's clock for the
  // sound).
  bool PlayOut() {
    DWORD at = 0;
    return PumpUntil([&] {
      if (CurrentPlaybackState() == PlaybackState::Idle && ExpectedSpeechCount() == 0 &&
          QueuedItemCount() == 0) {
        return true;
      }
      at += 5000;
      PollAt(at);
      return false;
    });
  }

  ScratchDir voices_{L"parlix-playback-voices"};
  Settings settings_;
};

const char kPartsVoice[] = "sample_rate=16000\nsamples_per_char=100\n";

TEST_F(PlaybackWorkerTest, RepeatSynthesisesAgainATextWhoseSpeechIsIncomplete) {
  struct Case {
    const char* name;
    bool stop;  // else its last part fails
  };
  const Case cases[] = {{"after Stop", true}, {"after its last part failed", false}};
  const SpeechRequest request = MakeSpeakRequest(Voice("parts", kPartsVoice), "One. Two.");
  std::vector<Lines> histories;
  std::vector<size_t> sounds;
  std::vector<std::wstring> kept;
  bool playedOut = true;
  uint32_t id = 900;  // never submitted: its parts come from the test
  for (const Case& c : cases) {
    ClearHistory();
    g_now = 100000;
    ExpectSpeech(id, L"One. Two.", L"Amy", request);
    Part(id, 1600, 100, false);  // plays locally
    if (c.stop) {
      StopSpeaking();
    } else {
      Part(id, 0, 0, true, kSpeechFailed, "speech generation failed: boom");
      PollAt(5000);
    }
    kept.push_back(LastItemText());
    ClearHistory();
    g_sounds.clear();
    g_now = 100000;
    RepeatLast();
    playedOut = PlayOut() && playedOut;
    histories.push_back(History());
    size_t played = 0;
    for (const SoundCall& sound : g_sounds) played += sound.stop ? 0 : 1;
    sounds.push_back(played);
    ++id;
  }
  StopSpeechWorker();
  PumpPosted();

  EXPECT_TRUE(playedOut);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(kept[i], L"One. Two.") << "Stop keeps the text for Repeat";
    EXPECT_EQ(histories[i], Lines{"(Amy) One. Two."});
    EXPECT_EQ(sounds[i], 2u) << "both sentences, synthesised again";
  }
}

TEST_F(PlaybackWorkerTest, ATextThatEndsStopsItsOwnSynthesisAndTheNextTextIsSynthesised) {
  testing_support::TestEvent generating;
  const EngineConfig slow = Voice("slow", "generate=slow\ngenerate_started=" + generating.token());
  const EngineConfig normal = Voice("parts", kPartsVoice);
  const uint32_t endless = SubmitSpeechRequest(MakeSpeakRequest(slow, "One. Two."));
  ExpectSpeech(endless, L"One. Two.", L"Amy");
  const bool started = generating.Wait();
  // Its first sentence (as the worker would post it) cannot be played.
  g_soundWorks = FALSE;
  Part(endless, 1600, 100, false);
  g_soundWorks = TRUE;
  const uint32_t next = SubmitSpeechRequest(MakeSpeakRequest(normal, "Next."));
  ExpectSpeech(next, L"Next.", L"Amy");
  const bool nextPlays = PumpUntil([] { return CurrentItemText() == L"Next."; }, 30000);
  StopSpeechWorker();
  PumpPosted();

  ASSERT_TRUE(started);
  EXPECT_TRUE(nextPlays) << "the next text waited behind the one that had ended";
  EXPECT_EQ(History(), Lines{"! failed to play audio locally"});
}

}  // namespace
